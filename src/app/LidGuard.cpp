#include "LidGuard.h"
#include "ChildCommand.h"
#include "LineProcess.h"

#include "core/Unicode.h"
#include "platform/linux/AtomicFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace tamb {

namespace {

int remainingMs(const QDeadlineTimer &deadline)
{
    // Zero would mean "do not wait at all" to QProcess, not "the time is up".
    return std::max(1, static_cast<int>(deadline.remainingTime()));
}

} // namespace

LidGuard::LidGuard(const QString &stateDirectory, std::unique_ptr<const LidCommandProfile> commands,
                   std::string userName, QObject *parent)
    : QObject(parent), m_commands(std::move(commands)),
      m_marker(QDir(stateDirectory).filePath(QString::fromLatin1(markerFileName))),
      m_prompt(*m_commands, std::move(userName), [this](const std::string &line) { log(line); })
{
    m_switchLimit.setSingleShot(true);
    connect(&m_switchLimit, &QTimer::timeout, this, [this] {
        m_switch->kill();
        switchEnded(m_switch, false);
    });
}

// The override and the marker stay as they are: disarming at quit is the owner's job.
LidGuard::~LidGuard()
{
    // A switch still running is left to end on its own, unheard: the marker written before it
    // tells the next start what may be left on.
    if (m_switch)
        detachChild(m_switch);
}

void LidGuard::log(const std::string &line) const
{
    if (onLog)
        onLog(line);
}

bool LidGuard::isInstalled() const
{
    return QFileInfo::exists(QString::fromStdString(m_commands->sudoersPath()));
}

void LidGuard::writeMarker() const
{
    // The debug directory: private, and a link planted at the marker is replaced, not followed.
    makePrivateDirectory(QFileInfo(m_marker).absolutePath().toStdString());
    writeFileAtomically(m_marker.toStdString(), {}, FileAccess::ownerOnly);
}

void LidGuard::removeMarker() const
{
    QFile::remove(m_marker);
}

void LidGuard::recover()
{
    if (!QFileInfo::exists(m_marker))
        return;
    log("lid: clearing disablesleep left by previous run");
    // Without the rule nothing can switch the override off, so whether the marker's arm still holds
    // is what the system shows: read before anyone is told the guard is armed, where that needs no
    // child process. With a profile that needs one, the first settings read ends the arm instead.
    if (!isInstalled()) {
        const std::optional<std::string> settings = m_commands->settingsWithoutCommand();
        if (settings && m_commands->sleepDisabled(*settings) == std::optional<bool>(false)) {
            removeMarker();
            return;
        }
    }
    m_isArmed = true;
    request(false, false);
}

void LidGuard::set(bool armed)
{
    request(armed, true);
}

void LidGuard::disarmQuietly()
{
    request(false, false);
}

void LidGuard::request(bool armed, bool byOwner)
{
    if (m_switch) {
        m_wish = Wish{armed, byOwner};
        return;
    }
    if (armed == m_isArmed)
        return;
    if (!isInstalled())
        return;
    // Written before the switch, so a crash while `sudo` runs still leaves the marker behind.
    if (armed)
        writeMarker();
    startSwitch(armed ? Switch::arm : Switch::disarm, byOwner);
}

void LidGuard::reassertIfCleared(std::string_view settings)
{
    if (!m_isArmed || m_switch)
        return;
    const bool cleared = m_commands->sleepDisabled(settings) == std::optional<bool>(false);
    if (!isInstalled()) {
        // Armed by a marker whose rule is gone, with the override off: nothing is left to switch
        // off, so the guard is not armed and no later run has anything to clean up.
        if (cleared) {
            m_isArmed = false;
            removeMarker();
        }
        return;
    }
    if (!cleared)
        return;
    // Whatever cleared the override may have taken the marker too; a crash after switching it on
    // again must still leave the marker for the next start.
    writeMarker();
    startSwitch(Switch::reassert, false);
}

void LidGuard::startSwitch(Switch kind, bool byOwner)
{
    auto *process = new QProcess(this);
    m_switch = process;
    m_switchKind = kind;
    m_switchByOwner = byOwner;
    ++m_switchEpoch;
    prepareCommand(*process, m_commands->switchCommand(kind != Switch::disarm));
    process->setStandardOutputFile(QProcess::nullDevice());

    // finished, a start failure and the time limit are the ways it ends; the first one reports.
    // The guard owns the process, so the guard is alive whenever one of these runs.
    connect(process, &QProcess::finished, process, [this, process](int exitCode, QProcess::ExitStatus status) {
        switchEnded(process, status == QProcess::NormalExit && exitCode == 0);
    });
    // Queued: a start failure may be reported inside start(), and nothing may end a switch inside
    // the call that asked for it. Once the process is detached the check in switchEnded() drops it.
    QPointer<LidGuard> self(this);
    connect(
        process, &QProcess::errorOccurred, process,
        [self, process](QProcess::ProcessError error) {
            if (self && error == QProcess::FailedToStart)
                self->switchEnded(process, false);
        },
        Qt::QueuedConnection);
    m_switchLimit.start(switchTimeout);
    process->start();
}

void LidGuard::switchEnded(QProcess *process, bool succeeded)
{
    if (m_switch != process)
        return;
    m_switch = nullptr;
    m_switchLimit.stop();
    ++m_switchEpoch;
    detachChild(process);

    const char *outcome = succeeded ? "ok" : "FAILED";
    bool released = false;
    if (m_switchKind == Switch::reassert) {
        // The guard's own state stays, whatever the outcome.
        log(std::string("lid: disablesleep was cleared by something else; re-applied ") + outcome);
    } else {
        const bool on = m_switchKind == Switch::arm;
        log(std::string("lid: disablesleep ") + (on ? "1" : "0") + " " + outcome);
        const bool wasArmed = m_isArmed;
        if (succeeded)
            m_isArmed = on;
        // After a successful disarm or a failed arm; a failed disarm keeps the marker.
        if (!m_isArmed)
            removeMarker();
        released = wasArmed && !m_isArmed && m_switchByOwner;
    }
    // The wish first: whatever the owner asks from inside onSwitched is newer and wins over it.
    if (const std::optional<Wish> wish = std::exchange(m_wish, std::nullopt))
        request(wish->armed, wish->byOwner);
    if (onSwitched)
        onSwitched(released);
}

void LidGuard::waitForSwitch(const QDeadlineTimer &deadline)
{
    QProcess *process = m_switch;
    // The process's signals are delivered inside these waits, so a switch that ends in time ends
    // through switchEnded() like any other.
    if (process->waitForStarted(remainingMs(deadline)) && process->waitForFinished(remainingMs(deadline)))
        return;
    if (m_switch != process)
        return;
    process->kill();
    switchEnded(process, false);
}

void LidGuard::disarmAtExit()
{
    // The event loop has ended, so waiting here holds up nothing but the exit, and after it nothing
    // would switch the override off: a bounded wait is the lesser harm. A switch cut short leaves
    // the marker for the next start to clean up.
    onSwitched = nullptr;
    m_wish.reset();
    const QDeadlineTimer deadline(switchTimeout);
    if (m_switch) {
        waitForSwitch(deadline);
        m_wish.reset();
    }
    request(false, false);
    if (m_switch)
        waitForSwitch(deadline);
}

void LidGuard::readSleepSettings(std::function<void(std::optional<std::string>)> done)
{
    // A read already running may have begun before whatever prompted this request: the next one
    // answers it.
    if (!m_settingsReaders.empty()) {
        m_nextSettingsReaders.push_back(std::move(done));
        return;
    }
    m_settingsReaders.push_back(std::move(done));
    m_settingsEpoch = m_switchEpoch;
    if (std::optional<std::string> settings = m_commands->settingsWithoutCommand()) {
        QTimer::singleShot(0, this,
                           [this, text = Unicode::repairUtf8(*settings)]() mutable { settingsRead(std::move(text)); });
        return;
    }
    const Command command = m_commands->settingsCommand();
    runProcess(
        QString::fromStdString(command.program), commandArguments(command.arguments), this,
        [this](ProcessResult result) {
            if (result.status == -1)
                settingsRead(std::nullopt);
            else
                settingsRead(Unicode::repairUtf8(result.output));
        },
        switchTimeout);
}

void LidGuard::settingsRead(std::optional<std::string> settings)
{
    const auto readers = std::exchange(m_settingsReaders, {});
    for (const auto &reader : readers) {
        if (reader)
            reader(settings);
    }
    // A switch that ran while the text was read may have changed what it shows: the next read tells.
    if (settings && m_switchEpoch == m_settingsEpoch) {
        const bool wasArmed = m_isArmed;
        reassertIfCleared(*settings);
        // A stale marker's arm, over without a switch: the owner shows it now, not at its next pass.
        if (wasArmed != m_isArmed && onSwitched)
            onSwitched(false);
    }
    for (auto &reader : std::exchange(m_nextSettingsReaders, {}))
        readSleepSettings(std::move(reader));
}

bool LidGuard::uninstall(Completion done)
{
    return m_prompt.uninstall([this, done = std::move(done)](bool succeeded) {
        // The removal switched the override off as root; an arm that came
        // in while the prompt was open would otherwise stay believed, with
        // its marker, and no rule left to switch it off.
        if (succeeded && m_isArmed) {
            m_isArmed = false;
            removeMarker();
        }
        if (done)
            done(succeeded);
    });
}

} // namespace tamb
