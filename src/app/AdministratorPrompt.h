#pragma once

#include <QObject>

#include <functional>
#include <string>

class QProcess;

namespace tamb {

class LidCommandProfile;

// The administrator prompt behind which the closed-lid rule is installed and removed: a shell
// script runs as root once the system's prompt has been answered, without blocking the event loop.
// One prompt at a time. Main thread only.
class AdministratorPrompt : public QObject {
    Q_OBJECT

public:
    // Called exactly once with the outcome, always later on the main thread, never inside the
    // call that started the work.
    using Completion = std::function<void(bool succeeded)>;

    // userName is the login name that the sudoers rule is written for; `log` takes the event log's
    // lines.
    AdministratorPrompt(const LidCommandProfile &commands, std::string userName,
                        std::function<void(const std::string &)> log);
    ~AdministratorPrompt() override;

    // Installs the sudoers rule. Returns false at once, with no command run, when the user name is
    // not supported or another prompt is open; `done` then gets false too.
    bool install(Completion done);
    // Removes the rule and switches the override off; refused like install() while another prompt
    // is open.
    bool uninstall(Completion done);
    // Runs a shell script as root. A second request while one runs is refused and returns false.
    bool run(const std::string &script, Completion done);
    bool isRunning() const { return m_process != nullptr; }

private:
    bool refuse(const Completion &done);

    const LidCommandProfile &m_commands;
    std::string m_userName;
    std::function<void(const std::string &)> m_log;
    QProcess *m_process = nullptr;
};

} // namespace tamb
