#pragma once

#include "platform/LidCommandProfile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QProcess;

namespace tamb {

// Keeps the machine awake with its lid closed while armed, by switching the sleep override on
// through the no-prompt sudoers rule, and off again when disarmed. A marker file in the state
// directory is present while the guard holds the override on, so a run that ended without
// switching it off is cleaned up at the next start. Main thread only.
class LidGuard : public QObject {
    Q_OBJECT

public:
    // Called exactly once with the outcome, always later on the main thread, never inside the
    // call that started the work.
    using Completion = std::function<void(bool succeeded)>;

    // userName is the login name that the sudoers rule is written for.
    LidGuard(const QString &stateDirectory, std::unique_ptr<const LidCommandProfile> commands,
             std::string userName, QObject *parent = nullptr);
    ~LidGuard() override;

    // The guard believes the override is on because it switched it on.
    bool isArmed() const { return m_isArmed; }
    QString markerPath() const { return m_marker; }
    const LidCommandProfile &commands() const { return *m_commands; }

    // Set by the owner to its event log.
    std::function<void(std::string)> onLog;

    // Whether the sudoers rule exists now; read afresh every time, never cached.
    bool isInstalled() const;

    // Once at start, after onLog is set: switches off an override left on by a previous run.
    void recover();
    // Switches the override on or off when the rule is installed; blocks while `sudo -n` runs.
    void set(bool armed);
    // Switches the override on again when the settings text shows that something else cleared it.
    void reassertIfCleared(std::string_view pmsetOutput);

    // The profile's settings text: read straight from the system when the profile can, otherwise
    // the standard output of its settings command, run synchronously (exit status ignored); none
    // when the command cannot be started.
    std::optional<std::string> readPmsetSettings() const;

    // Installs the sudoers rule behind the administrator prompt. Returns false at once, with no
    // command run, when the user name is not supported or another prompt is open; `done` then
    // gets false too.
    bool install(Completion done);
    // Removes the rule and switches the override off behind the administrator prompt; refused
    // like install() while another prompt is open.
    bool uninstall(Completion done);
    // Runs a shell script as root behind the administrator prompt without blocking the event
    // loop. Only one runs at a time: a second request is refused and returns false.
    bool runPrivileged(const std::string &script, Completion done);
    bool isPrivilegedRunning() const { return m_privileged != nullptr; }

    // Runs a command to its end with its output discarded; true on exit status 0. A command that
    // cannot start, or outlives the timeout and is killed, counts as failed.
    static bool run(const std::string &program, const std::vector<std::string> &arguments);
    bool runPmset(bool on) const;

private:
    void log(const std::string &line) const;
    void writeMarker() const;
    void removeMarker() const;
    bool refuse(const Completion &done);

    std::unique_ptr<const LidCommandProfile> m_commands;
    std::string m_userName;
    bool m_isArmed = false;
    QString m_marker;
    QProcess *m_privileged = nullptr;
};

} // namespace tamb
