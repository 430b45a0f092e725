#include "LidGuard.h"
#include "LineProcess.h"

#include "core/Unicode.h"
#include "platform/linux/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <utility>

namespace tamb {

namespace {

// `sudo -n` never prompts, so a switch that takes this long is stuck; the main thread waits for it.
constexpr int switchTimeoutMs = 15000;

QStringList toQt(const std::vector<std::string> &arguments)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()));
    for (const auto &argument : arguments)
        list << QString::fromStdString(argument);
    return list;
}

void prepare(QProcess &process, const Command &command)
{
    process.setProgram(QString::fromStdString(command.program));
    process.setArguments(toQt(command.arguments));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    endWithTamb(process);
}

// After a kill, how long to wait for the child to go. A child running as root (`sudo`, or pkexec once
// the administrator has answered) refuses the kill; the main thread must not wait out a second
// timeout for it.
constexpr int killWaitMs = 1500;

// Leaves a child to run to its end without anyone waiting for it; its QProcess deletes itself then.
void detach(QProcess *process)
{
    process->disconnect();
    process->setParent(nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
}

// Waits without an event loop; kills the child when it outlives the timeout. A child that survives
// the kill is detached, since destroying its QProcess would wait for it once more.
bool finish(std::unique_ptr<QProcess> &process)
{
    if (process->waitForStarted(switchTimeoutMs) && process->waitForFinished(switchTimeoutMs))
        return true;
    process->kill();
    if (!process->waitForFinished(killWaitMs) && process->state() != QProcess::NotRunning)
        detach(process.release());
    return false;
}

} // namespace

LidGuard::LidGuard(const QString &stateDirectory, std::unique_ptr<const LidCommandProfile> commands,
                   std::string userName, QObject *parent)
    : QObject(parent)
    , m_commands(std::move(commands))
    , m_userName(std::move(userName))
    , m_marker(QDir(stateDirectory).filePath(QStringLiteral("disablesleep-armed")))
{
}

// The override and the marker stay as they are: disarming at quit is the owner's job. A prompt
// still open is asked to end, which dismisses one the administrator has not answered yet; once
// answered, pkexec runs the script as root and refuses the signal, so it is left to finish rather
// than waited for. Either way its completion is never called.
LidGuard::~LidGuard()
{
    if (m_privileged) {
        m_privileged->terminate();
        detach(m_privileged);
    }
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
    m_isArmed = true;
    set(false);
}

void LidGuard::set(bool armed)
{
    if (armed == m_isArmed)
        return;
    if (!isInstalled())
        return;
    m_isArmed = armed;
    // Written before the switch, so a crash while `sudo` runs still leaves the marker behind.
    if (armed)
        writeMarker();
    const bool ok = runPmset(armed);
    log(std::string("lid: disablesleep ") + (armed ? "1" : "0") + " " + (ok ? "ok" : "FAILED"));
    if (!ok)
        m_isArmed = !armed;
    if (!m_isArmed)
        removeMarker();
}

void LidGuard::reassertIfCleared(std::string_view pmsetOutput)
{
    if (!m_isArmed)
        return;
    const bool cleared = m_commands->sleepDisabled(pmsetOutput) == std::optional<bool>(false);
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
    const bool ok = runPmset(true);
    log(std::string("lid: disablesleep was cleared by something else; re-applied ") +
        (ok ? "ok" : "FAILED"));
}

bool LidGuard::run(const std::string &program, const std::vector<std::string> &arguments)
{
    auto process = std::make_unique<QProcess>();
    prepare(*process, Command{program, arguments});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    return finish(process) && process->exitStatus() == QProcess::NormalExit &&
           process->exitCode() == 0;
}

bool LidGuard::runPmset(bool on) const
{
    const Command command = m_commands->switchCommand(on);
    return run(command.program, command.arguments);
}

std::optional<std::string> LidGuard::readPmsetSettings() const
{
    if (std::optional<std::string> settings = m_commands->settingsWithoutCommand())
        return Unicode::repairUtf8(*settings);
    auto process = std::make_unique<QProcess>();
    prepare(*process, m_commands->settingsCommand());
    process->start();
    // waitForFinished drains the pipe while it waits, so a long text never stalls the child.
    if (!finish(process))
        return std::nullopt;
    const QByteArray output = process->readAllStandardOutput();
    return Unicode::repairUtf8(
        std::string_view(output.constData(), static_cast<size_t>(output.size())));
}

bool LidGuard::refuse(const Completion &done)
{
    if (done)
        QTimer::singleShot(0, this, [done] { done(false); });
    return false;
}

bool LidGuard::install(Completion done)
{
    if (!isSupportedUserName(m_userName)) {
        log("lid: install refused: unsupported user name");
        return refuse(done);
    }
    return runPrivileged(m_commands->installScript(m_userName), std::move(done));
}

bool LidGuard::uninstall(Completion done)
{
    return runPrivileged(m_commands->removalScript(),
                         [this, done = std::move(done)](bool succeeded) {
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

bool LidGuard::runPrivileged(const std::string &script, Completion done)
{
    if (m_privileged)
        return refuse(done);

    auto *process = new QProcess(this);
    m_privileged = process;
    prepare(*process, m_commands->privilegedCommand(script));
    // The prompt outlives tamb, as it does at quit: once the administrator has answered, the
    // script runs to its end rather than leaving the rule half installed. (pkexec, being
    // set-user-ID, would drop the parent-death signal anyway.)
    process->setChildProcessModifier({});
    process->setStandardOutputFile(QProcess::nullDevice());

    // finished and a start failure are the two ways it ends; whichever comes first reports.
    auto complete = [this, process, done = std::move(done)](bool succeeded) {
        if (m_privileged != process)
            return;
        m_privileged = nullptr;
        process->deleteLater();
        if (done)
            done(succeeded);
    };
    connect(process, &QProcess::finished, this,
            [complete](int exitCode, QProcess::ExitStatus status) {
                complete(status == QProcess::NormalExit && exitCode == 0);
            });
    // Queued: a start failure may be reported inside start(), and the completion must never run
    // inside the call that asked for it.
    connect(
        process, &QProcess::errorOccurred, this,
        [complete](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                complete(false);
        },
        Qt::QueuedConnection);
    process->start();
    return true;
}

} // namespace tamb
