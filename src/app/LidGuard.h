#pragma once

#include "AdministratorPrompt.h"

#include "platform/LidCommandProfile.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDeadlineTimer;
class QProcess;

namespace tamb {

// Keeps the machine awake with its lid closed while armed, by switching the sleep override on
// through the no-prompt sudoers rule, and off again when disarmed. A marker file in the state
// directory is present while the guard holds the override on, so a run that ended without
// switching it off is cleaned up at the next start. Main thread only; nothing here waits for a
// child process while the event loop runs.
class LidGuard : public QObject {
    Q_OBJECT

public:
    using Completion = AdministratorPrompt::Completion;

    // The marker's name in the state directory: written before the override goes on and removed
    // once it is off, so that the next start knows what a run that died left on.
    static constexpr const char *markerFileName = "disablesleep-armed";

    // userName is the login name that the sudoers rule is written for.
    LidGuard(const QString &stateDirectory, std::unique_ptr<const LidCommandProfile> commands, std::string userName,
             QObject *parent = nullptr);
    ~LidGuard() override;

    // The guard takes the override to be on: it switched it on, or a marker an earlier run left
    // behind says that run may have, until a switch or a settings read says otherwise.
    bool isArmed() const { return m_isArmed; }
    QString markerPath() const { return m_marker; }
    const LidCommandProfile &commands() const { return *m_commands; }

    // Set by the owner to its event log.
    std::function<void(std::string)> onLog;
    // Set by the owner: called on the main thread each time a switch has ended and the guard's state
    // is settled, and when a settings text shows a stale marker's override off, never inside a call
    // to the guard. `released` is true when a disarm that set() asked for switched the override
    // off: the owner's closed-lid sleep check follows exactly those.
    std::function<void(bool released)> onSwitched;

    // Whether the sudoers rule exists now; read afresh every time, never cached.
    bool isInstalled() const;

    // Once at start, after onLog is set: switches off an override left on by a previous run.
    void recover();
    // Switches the override on or off when the rule is installed, without waiting for `sudo -n`:
    // isArmed() keeps its value until the command has answered. One switch runs at a time; a wish
    // made while one runs is applied when it ends, the last wish winning.
    void set(bool armed);
    // Like set(false), but the disarm is not told as a release (onSwitched gets false): for the
    // removal of the rule, which no closed-lid sleep check follows.
    void disarmQuietly();
    // Switches the override on again when the settings text shows that something else cleared it.
    // Nothing while a switch runs: that switch is changing what the text shows.
    void reassertIfCleared(std::string_view settings);
    // A switch command is running.
    bool isSwitching() const { return m_switch != nullptr; }

    // Reads the profile's sleep settings text (on Linux, whether sleep.target is masked) without
    // waiting for it: straight from the system when the profile can, otherwise the standard output
    // of its settings command (exit status ignored).
    // `done` gets it later on the main thread, none when the command could not be started or did
    // not end in time. One read runs at a time; requests made meanwhile share the one after it.
    // Once the readers have the text, an override that it shows cleared is switched on again
    // (reassertIfCleared()).
    void readSleepSettings(std::function<void(std::optional<std::string> settings)> done);
    bool isReadingSettings() const { return !m_settingsReaders.empty(); }

    // At exit, once the event loop has ended: waits for a switch still running, then switches the
    // override off, waiting at most switchTimeout in all. onSwitched is no longer called.
    void disarmAtExit();

    // Behind the administrator prompt, as AdministratorPrompt runs them; a removal that succeeds
    // leaves the guard disarmed.
    bool install(Completion done) { return m_prompt.install(std::move(done)); }
    bool uninstall(Completion done);
    bool runPrivileged(const std::string &script, Completion done) { return m_prompt.run(script, std::move(done)); }
    bool isPrivilegedRunning() const { return m_prompt.isRunning(); }

    // `sudo -n` never prompts, so a switch that takes this long is stuck: it is ended and counts as
    // failed.
    static constexpr std::chrono::milliseconds switchTimeout{15000};

private:
    enum class Switch { arm, disarm, reassert };
    struct Wish {
        bool armed;
        bool byOwner; // asked through set(), so a disarm it makes is told as a release
    };

    void request(bool armed, bool byOwner);
    void startSwitch(Switch kind, bool byOwner);
    void switchEnded(QProcess *process, bool succeeded);
    void waitForSwitch(const QDeadlineTimer &deadline);
    void settingsRead(std::optional<std::string> settings);
    void log(const std::string &line) const;
    void writeMarker() const;
    void removeMarker() const;

    std::unique_ptr<const LidCommandProfile> m_commands;
    bool m_isArmed = false;
    QString m_marker;
    AdministratorPrompt m_prompt;

    QProcess *m_switch = nullptr;
    QTimer m_switchLimit;
    Switch m_switchKind = Switch::arm;
    bool m_switchByOwner = false;
    std::optional<Wish> m_wish;
    // Counts switches started and ended: a settings text read while it moved may show a state that
    // no longer holds.
    std::uint64_t m_switchEpoch = 0;
    std::uint64_t m_settingsEpoch = 0;
    // Those waiting for the read that runs, and those asked for since, which the next read answers.
    std::vector<std::function<void(std::optional<std::string>)>> m_settingsReaders;
    std::vector<std::function<void(std::optional<std::string>)>> m_nextSettingsReaders;
};

} // namespace tamb
