#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QProcess;

namespace tamb {

// A child that could not be launched; what() is the system's description of why.
class ProcessLaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cuts a byte stream into lines at line feeds. Cutting happens on bytes, before any decoding, so a
// multi-byte character split between two reads stays whole.
//
// A line longer than the bound is dropped, up to its line feed, as soon as it is longer: a child
// that writes without end costs no more memory than the bound.
class LineSplitter {
public:
    // Far above any real status line.
    static constexpr std::size_t defaultMaxLine = std::size_t(1) << 20;

    explicit LineSplitter(std::size_t maxLine = defaultMaxLine) : m_maxLine(maxLine) {}

    // The complete lines that the chunk finishes, without their line feeds; the rest waits.
    std::vector<std::string> feed(std::string_view chunk);
    // The same, told in order: each line, and each line dropped as it is dropped.
    void feed(std::string_view chunk, const std::function<void(std::string line)> &line,
              const std::function<void()> &dropped);
    // Bytes after the last line feed: never a line of their own.
    const std::string &pending() const { return m_buffer; }
    // How many lines were too long and dropped so far.
    std::size_t droppedLines() const { return m_dropped; }

private:
    std::size_t m_maxLine;
    std::string m_buffer;
    std::size_t m_searched = 0; // how much of m_buffer is known to hold no line feed
    bool m_discarding = false;  // inside a dropped line, until its line feed
    std::size_t m_dropped = 0;
};

// A long-running child whose standard output reaches the owner one line at a time, on the main
// thread, through the Qt event loop. Each line is valid UTF-8 (ill-formed bytes become U+FFFD);
// a carriage return before the line feed stays part of the line; a last line without a line feed is
// never delivered. The exit status arrives after every line read before the child ended.
//
// One instance per child; never restarted. Destroying it never kills the child: the child keeps
// running, its output is read and dropped, and nothing more is delivered.
//
// The child leads a process group of its own, so that whatever it starts (the real tool behind a
// wrapper script) ends with it when it is told to end.
class LineProcess {
public:
    LineProcess(QString executable, QStringList arguments);
    ~LineProcess();
    LineProcess(const LineProcess &) = delete;
    LineProcess &operator=(const LineProcess &) = delete;

    // Set before start(); onExit may be cleared later to ignore the end.
    std::function<void(const std::string &line)> onLine;
    std::function<void(int32_t status)> onExit;
    // A line longer than LineSplitter::defaultMaxLine was dropped; called once per such line, in
    // order with the lines.
    std::function<void()> onLineDropped;

    // Launches the child with standard output read here and standard error on the null device.
    // Throws ProcessLaunchError when the child cannot be launched; no callback ever runs then.
    void start();

    bool isRunning() const;
    // Asks the child and every process of its group to end (SIGTERM).
    void terminate();

private:
    void readAvailable();

    QString m_executable;
    QStringList m_arguments;
    QProcess *m_process = nullptr; // handed over to itself on destruction while the child runs
    LineSplitter m_splitter;
    // Receiver of every delivery posted to the event loop: destroying it with this object drops
    // what is still queued, so a released LineProcess is never called back.
    QObject m_deliveries;
};

// What a finished command gave: its exit status (the signal number when a signal ended it) and all
// of its standard output. Status -1 with no output: it could not be launched or ran out of time.
struct ProcessResult {
    int32_t status = -1;
    std::string output;
    friend bool operator==(const ProcessResult &, const ProcessResult &) = default;
};

// Whether a child stays in tamb's process group or leads one of its own.
enum class ProcessGroup { tambs, own };

// Makes the child end with tamb, however tamb ends (SIGKILL included): the kernel sends it SIGTERM,
// the signal tamb ends it with itself, when tamb's main thread goes. Set before start(); children
// are started from the main thread only, which the kernel ties the signal to. A set-user-ID
// program (sudo, pkexec) drops the signal when it starts, which is right for them: a privileged
// command half done is worse than one run to its end.
//
// The kernel sends that signal to the child alone: after a SIGKILL of tamb, what the child started
// itself runs on unless the child ends it. A child in a group of its own is ended with its whole
// group by a clean stop (signalGroup).
void endWithTamb(QProcess &process, ProcessGroup group = ProcessGroup::tambs);

// Sends the signal to every process of the group that a running child of ProcessGroup::own leads
// (to the child alone while it has not made its group yet). Nothing once the child has been
// reaped: its number, and so the group's, may belong to another process by then.
void signalGroup(const QProcess &process, int signal);

// How long a short command may run before it is killed and counted as failed.
inline constexpr std::chrono::milliseconds commandTimeLimit{10000};
// How much a short command may print before it is killed and counted as failed: far above any
// answer a command gives, far below what one that prints without end would cost in memory.
inline constexpr std::size_t commandOutputLimit = std::size_t(1) << 20;

// Runs a short command without blocking the caller: `done` is called later on the main thread,
// exactly once, unless `context` is destroyed first. Standard error goes to the null device; standard
// input is inherited. The command leads a process group of its own, killed whole when it outruns
// its time limit or prints more than commandOutputLimit bytes.
void runProcess(const QString &executable, const QStringList &arguments, QObject *context,
                std::function<void(ProcessResult)> done, std::chrono::milliseconds limit = commandTimeLimit);

} // namespace tamb
