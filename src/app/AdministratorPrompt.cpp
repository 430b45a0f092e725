#include "AdministratorPrompt.h"
#include "ChildCommand.h"

#include "platform/LidCommandProfile.h"

#include <QProcess>
#include <QTimer>

#include <utility>

namespace tamb {

AdministratorPrompt::AdministratorPrompt(const LidCommandProfile &commands, std::string userName,
                                         std::function<void(const std::string &)> log)
    : m_commands(commands), m_userName(std::move(userName)), m_log(std::move(log))
{
}

// A prompt still open is asked to end, which dismisses one the administrator has not answered yet;
// once answered, pkexec runs the script as root and refuses the signal, so it is left to finish
// rather than waited for. Either way its completion is never called.
AdministratorPrompt::~AdministratorPrompt()
{
    if (m_process) {
        m_process->terminate();
        detachChild(m_process);
    }
}

bool AdministratorPrompt::refuse(const Completion &done)
{
    if (done)
        QTimer::singleShot(0, this, [done] { done(false); });
    return false;
}

bool AdministratorPrompt::install(Completion done)
{
    if (!isSupportedUserName(m_userName)) {
        if (m_log)
            m_log("lid: install refused: unsupported user name");
        return refuse(done);
    }
    return run(m_commands.installScript(m_userName), std::move(done));
}

bool AdministratorPrompt::uninstall(Completion done)
{
    return run(m_commands.removalScript(), std::move(done));
}

bool AdministratorPrompt::run(const std::string &script, Completion done)
{
    if (m_process)
        return refuse(done);

    auto *process = new QProcess(this);
    m_process = process;
    prepareCommand(*process, m_commands.privilegedCommand(script));
    // The prompt outlives tamb, as it does at quit: once the administrator has answered, the
    // script runs to its end rather than leaving the rule half installed. (pkexec, being
    // set-user-ID, would drop the parent-death signal anyway.)
    process->setChildProcessModifier({});
    process->setStandardOutputFile(QProcess::nullDevice());

    // finished and a start failure are the two ways it ends; whichever comes first reports.
    auto complete = [this, process, done = std::move(done)](bool succeeded) {
        if (m_process != process)
            return;
        m_process = nullptr;
        process->deleteLater();
        if (done)
            done(succeeded);
    };
    connect(process, &QProcess::finished, this, [complete](int exitCode, QProcess::ExitStatus status) {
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
