#include "ui/tray/PlatformChoice.h"

#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamb {

namespace {

// Long enough for a slow X server over a network, short enough not to keep the engine waiting.
constexpr int probePatienceMs = 20000;

// Everything the child writes, until it closes the pipe or the patience runs out.
bool readUntilClosed(int fd, std::string &text)
{
    char buffer[4096];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, probePatienceMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        text.append(buffer, static_cast<size_t>(got));
    }
}

std::string firstLine(const std::string &text)
{
    const size_t start = text.find_first_not_of(" \n");
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find('\n', start) - start);
}

} // namespace

std::optional<QString> preferredPlatform(const QProcessEnvironment &environment)
{
    const auto given = [&](const char *name) { return !environment.value(QString::fromLatin1(name)).isEmpty(); };
    if (given("WAYLAND_DISPLAY") && given("DISPLAY") && !given("QT_QPA_PLATFORM"))
        return QStringLiteral("xcb");
    return std::nullopt;
}

std::optional<std::string> interfaceCannotStart(int argc, char *argv[])
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt; // no way to ask: let Qt try for itself
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        int childArgc = argc;
        QGuiApplication probe(childArgc, argv);
        // Straight out: nothing of the probe's is torn down or flushed twice.
        _exit(0);
    }
    close(fds[1]);
    std::string said;
    const bool ended = readUntilClosed(fds[0], said);
    close(fds[0]);
    if (!ended)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::nullopt;
    if (!ended)
        return std::string("the display did not answer");
    const std::string reason = firstLine(said);
    return reason.empty() ? std::string("Qt's platform plugin did not start") : reason;
}

} // namespace tamb
