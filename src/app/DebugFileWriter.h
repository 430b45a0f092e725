#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace tamb {

// The two debug files in the debug directory: state.txt, the newest state text, and events.log,
// the event log. Writes are atomic, private to the user and silent on failure; a write that
// failed is tried again with the next one. Main thread only.
class DebugFileWriter : public QObject {
    Q_OBJECT

public:
    // The two files' names, which the interface opens and the start-up cleanup finds by.
    static constexpr const char *stateFileName = "state.txt";
    static constexpr const char *eventLogFileName = "events.log";

    explicit DebugFileWriter(std::string directory, QObject *parent = nullptr);

    // Set by the owner: the first line of state.txt, built when the file is written, and the
    // event log's lines.
    std::function<std::string()> stateHeader;
    std::function<const std::vector<std::string> &()> eventLog;

    // A new state text; the files are written at the next write() when it differs from the last.
    void setStateText(std::string text);
    // Writes the files when something is waiting; `deferred` leaves it to a short timer instead.
    void write(bool deferred);
    // What a deferred write still holds, written now.
    void writePending();
    void flushDebugLog();

private:
    void writeStateFiles();
    bool writeEventLog();

    std::string m_directory;
    std::string m_lastStateText;
    // A pass at the end of a turn that took in a burst of companion lines leaves its file writes to
    // this timer, so a storm rewrites the files a few times a second rather than once a turn.
    QTimer m_stateWrite;
    bool m_stateWritePending = false;
};

} // namespace tamb
