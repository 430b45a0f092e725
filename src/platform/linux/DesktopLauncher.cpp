#include "platform/linux/DesktopLauncher.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <utility>

#include <unistd.h>

namespace tamb {

DesktopLauncher::DesktopLauncher(std::chrono::milliseconds verdictTime) : m_verdictTime(verdictTime) {}

void DesktopLauncher::launch(const QStringList &command, QObject *context, OpenDone done)
{
    auto pending = std::make_shared<OpenDone>(std::move(done));
    auto deliver = [pending, receiver = QPointer<QObject>(context)](OpenOutcome outcome) {
        OpenDone callback = std::exchange(*pending, nullptr);
        if (!callback || !receiver)
            return;
        // Always later, never inside launch() or a QProcess signal: the caller may start the next
        // thing from its callback.
        QMetaObject::invokeMethod(
            receiver, [callback = std::move(callback), outcome] { callback(outcome); }, Qt::QueuedConnection);
    };
    if (command.isEmpty() || command.front().isEmpty()) {
        deliver(OpenOutcome::failed);
        return;
    }

    // Parentless, and deleted only once its child has ended: destroying a QProcess kills its child
    // and waits for it, and the application the user asked for may well outlive tamb.
    auto *process = new QProcess;
    process->setProgram(command.front());
    process->setArguments(command.mid(1));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child between fork and exec. A session of its own: a Ctrl+C or a hang-up meant
    // for tamb's terminal must not reach what the user opened.
    process->setChildProcessModifier([] { ::setsid(); });

    auto *verdict = new QTimer(process);
    verdict->setSingleShot(true);
    QObject::connect(verdict, &QTimer::timeout, process, [deliver] { deliver(OpenOutcome::handedOver); });
    QObject::connect(process, &QProcess::finished, process,
                     [process, verdict, deliver](int exitCode, QProcess::ExitStatus status) {
                         verdict->stop();
                         const bool opened = status == QProcess::NormalExit && exitCode == 0;
                         deliver(opened ? OpenOutcome::handedOver : OpenOutcome::failed);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, verdict, deliver](QProcess::ProcessError error) {
                         // A crash is told by finished() as well; only a child that never ran ends here.
                         if (error != QProcess::FailedToStart)
                             return;
                         verdict->stop();
                         deliver(OpenOutcome::failed);
                         process->deleteLater();
                     });
    verdict->start(m_verdictTime);
    process->start();
}

} // namespace tamb
