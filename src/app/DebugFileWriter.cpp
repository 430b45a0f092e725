#include "DebugFileWriter.h"

#include "platform/linux/AtomicFile.h"

namespace tamb {

namespace {

// Well within the second in which the state file has to show the newest state.
constexpr int deferredWriteMs = 200;

} // namespace

DebugFileWriter::DebugFileWriter(std::string directory, QObject *parent)
    : QObject(parent), m_directory(std::move(directory))
{
    m_stateWrite.setSingleShot(true);
    m_stateWrite.setInterval(deferredWriteMs);
    connect(&m_stateWrite, &QTimer::timeout, this, &DebugFileWriter::writePending);
}

void DebugFileWriter::setStateText(std::string text)
{
    if (text != m_lastStateText) {
        m_lastStateText = std::move(text);
        m_stateWritePending = true;
    }
}

void DebugFileWriter::write(bool deferred)
{
    if (!m_stateWritePending)
        return;
    if (deferred) {
        if (!m_stateWrite.isActive())
            m_stateWrite.start();
        return;
    }
    writeStateFiles();
}

void DebugFileWriter::writePending()
{
    if (m_stateWritePending)
        writeStateFiles();
}

void DebugFileWriter::writeStateFiles()
{
    m_stateWritePending = false;
    m_stateWrite.stop();
    // Both files name sessions and working directories: the user's alone to read. Failures are
    // silent, as for every debug file.
    makePrivateDirectory(m_directory);
    const bool stateWritten =
        writeFileAtomically(m_directory + "/" + stateFileName, stateHeader() + m_lastStateText, FileAccess::ownerOnly)
            .empty();
    const bool logWritten = writeEventLog();
    // A full disk: the next pass tries again, so the files catch up once there is room, though
    // the state may not change for hours.
    m_stateWritePending = !stateWritten || !logWritten;
}

void DebugFileWriter::flushDebugLog()
{
    makePrivateDirectory(m_directory);
    writeEventLog();
}

bool DebugFileWriter::writeEventLog()
{
    const std::vector<std::string> &log = eventLog();
    std::string text;
    for (size_t i = 0; i < log.size(); ++i) {
        if (i)
            text += '\n';
        text += log[i];
    }
    return writeFileAtomically(m_directory + "/" + eventLogFileName, text, FileAccess::ownerOnly).empty();
}

} // namespace tamb
