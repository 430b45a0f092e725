#include "LineProcess.h"

#include "core/Unicode.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tamb {

std::vector<std::string> LineSplitter::feed(std::string_view chunk)
{
    std::vector<std::string> lines;
    feed(
        chunk, [&lines](std::string line) { lines.push_back(std::move(line)); }, [] {});
    return lines;
}

void LineSplitter::feed(std::string_view chunk, const std::function<void(std::string line)> &line,
                        const std::function<void()> &dropped)
{
    if (m_discarding) {
        const std::size_t end = chunk.find('\n');
        if (end == std::string_view::npos)
            return;
        chunk.remove_prefix(end + 1);
        m_discarding = false;
    }
    m_buffer.append(chunk);
    std::size_t start = 0;
    // Bytes already searched hold no line feed: a long line arriving in many reads is scanned once.
    for (std::size_t end; (end = m_buffer.find('\n', std::max(start, m_searched))) != std::string::npos;
         start = end + 1) {
        if (end - start > m_maxLine) {
            ++m_dropped;
            dropped();
        } else {
            line(m_buffer.substr(start, end - start));
        }
    }
    m_buffer.erase(0, start);
    if (m_buffer.size() > m_maxLine) {
        std::string().swap(m_buffer);
        m_discarding = true;
        ++m_dropped;
        dropped();
    }
    m_searched = m_buffer.size();
}

namespace {

void prepare(QProcess &process)
{
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    endWithTamb(process, ProcessGroup::own);
}

// A process that deletes itself once its child has ended is, if the child outlives the application
// object, ended and freed with it: nothing tamb started runs on after it, and nothing stays
// allocated at exit.
void endWithApplication(QProcess *process)
{
    if (QCoreApplication *application = QCoreApplication::instance()) {
        QObject::connect(application, &QObject::destroyed, process, [process] {
            QObject::disconnect(process, nullptr, nullptr, nullptr);
            signalGroup(*process, SIGKILL);
            process->waitForFinished();
            delete process;
        });
    }
}

} // namespace

void endWithTamb(QProcess &process, ProcessGroup group)
{
    const pid_t parent = ::getpid();
    const bool ownGroup = group == ProcessGroup::own;
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([parent, ownGroup] {
        if (ownGroup)
            ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // tamb may have ended before the signal was asked for: then nothing would send it.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

void signalGroup(const QProcess &process, int signal)
{
    // Not yet reaped while QProcess reports it running: its number is still taken.
    if (process.state() == QProcess::NotRunning)
        return;
    const auto pid = static_cast<pid_t>(process.processId());
    if (pid <= 0)
        return;
    // Between fork and the child's setpgid() there is no group yet.
    if (::kill(-pid, signal) != 0) {
        ::kill(pid, signal);
        return;
    }
    // A group of its own is a background group on tamb's terminal: one that touched the terminal
    // has been stopped by the kernel, and would hold a SIGTERM pending for ever.
    if (signal != SIGKILL && signal != SIGCONT)
        ::kill(-pid, SIGCONT);
}

LineProcess::LineProcess(QString executable, QStringList arguments)
    : m_executable(std::move(executable)), m_arguments(std::move(arguments))
{
}

LineProcess::~LineProcess()
{
    if (!m_process)
        return;
    QObject::disconnect(m_process, nullptr, &m_deliveries, nullptr);
    if (m_process->state() == QProcess::NotRunning) {
        delete m_process;
        return;
    }
    // QProcess kills its child when deleted, so it stays alive until the child ends on its own,
    // reading and dropping the output so that the child never blocks on a full pipe.
    QProcess *orphan = m_process;
    QObject::connect(orphan, &QProcess::readyReadStandardOutput, orphan, [orphan] { orphan->readAllStandardOutput(); });
    QObject::connect(orphan, &QProcess::finished, orphan, &QObject::deleteLater);
    endWithApplication(orphan);
    orphan->readAllStandardOutput();
}

void LineProcess::start()
{
    auto process = std::make_unique<QProcess>();
    prepare(*process);
    process->setProgram(m_executable);
    process->setArguments(m_arguments);
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, &m_deliveries, [this] { readAvailable(); });
    QObject::connect(process.get(), &QProcess::finished, &m_deliveries, [this](int exitCode, QProcess::ExitStatus) {
        // Lines from what has been read so far are posted first, so the status comes after them.
        readAvailable();
        QMetaObject::invokeMethod(
            &m_deliveries,
            [this, status = int32_t(exitCode)] {
                // A copy, so that the owner may release this object from inside the callback:
                // nothing here may touch `this` once it has been called.
                if (auto callback = onExit)
                    callback(status);
            },
            Qt::QueuedConnection);
    });
    process->start();
    // Launching is fork and exec: waiting for it blocks for an instant and runs no events, and
    // it lets a launch failure be thrown here rather than lost.
    if (!process->waitForStarted(-1)) {
        const std::string reason = process->errorString().toStdString();
        QObject::disconnect(process.get(), nullptr, &m_deliveries, nullptr);
        throw ProcessLaunchError(reason);
    }
    m_process = process.release();
}

bool LineProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void LineProcess::terminate()
{
    if (isRunning())
        signalGroup(*m_process, SIGTERM);
}

void LineProcess::readAvailable()
{
    const QByteArray chunk = m_process->readAllStandardOutput();
    m_splitter.feed(
        std::string_view(chunk.constData(), chunk.size()),
        [this](std::string bytes) {
            QMetaObject::invokeMethod(
                &m_deliveries,
                [this, line = Unicode::repairUtf8(bytes)] {
                    if (auto callback = onLine)
                        callback(line);
                },
                Qt::QueuedConnection);
        },
        [this] {
            QMetaObject::invokeMethod(
                &m_deliveries,
                [this] {
                    if (auto callback = onLineDropped)
                        callback();
                },
                Qt::QueuedConnection);
        });
}

void runProcess(const QString &executable, const QStringList &arguments, QObject *context,
                std::function<void(ProcessResult)> done, std::chrono::milliseconds limit)
{
    auto *process = new QProcess; // deletes itself once the child has ended
    prepare(*process);
    auto *timer = new QTimer(process);
    timer->setSingleShot(true);

    auto delivered = std::make_shared<bool>(false);
    auto deliver = [delivered, timer, receiver = QPointer<QObject>(context),
                    done = std::move(done)](ProcessResult result) {
        if (*delivered)
            return;
        *delivered = true;
        timer->stop();
        if (!receiver)
            return;
        // Always later, never inside runProcess() or inside a QProcess signal.
        QMetaObject::invokeMethod(
            receiver, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
    };

    // Read as it comes rather than left in the process's buffer, so that its size is known.
    auto output = std::make_shared<std::string>();
    const auto take = [process, output, delivered, deliver] {
        const QByteArray chunk = process->readAllStandardOutput();
        if (*delivered)
            return;
        if (output->size() + std::size_t(chunk.size()) > commandOutputLimit) {
            std::string().swap(*output);
            deliver({});
            signalGroup(*process, SIGKILL);
            return;
        }
        output->append(chunk.constData(), std::size_t(chunk.size()));
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, take);
    QObject::connect(process, &QProcess::finished, process,
                     [process, output, take, deliver](int exitCode, QProcess::ExitStatus) {
                         take();
                         deliver({int32_t(exitCode), std::move(*output)});
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, deliver](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        deliver({});
        process->deleteLater();
    });
    // A command that never ends must not leave its caller waiting for ever.
    QObject::connect(timer, &QTimer::timeout, process, [process, deliver] {
        deliver({});
        signalGroup(*process, SIGKILL);
    });

    endWithApplication(process);
    timer->start(limit);
    process->start(executable, arguments);
}

} // namespace tamb
