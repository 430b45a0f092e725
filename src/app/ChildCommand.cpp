#include "ChildCommand.h"
#include "LineProcess.h"

#include <QProcess>

namespace tamb {

QStringList commandArguments(const std::vector<std::string> &arguments)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()));
    for (const auto &argument : arguments)
        list << QString::fromStdString(argument);
    return list;
}

void prepareCommand(QProcess &process, const Command &command)
{
    process.setProgram(QString::fromStdString(command.program));
    process.setArguments(commandArguments(command.arguments));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    endWithTamb(process);
}

void detachChild(QProcess *process)
{
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
        // Perhaps inside one of its own signals, so later; with its parent still, so that it goes
        // at the latest with its owner, also when no event loop runs any more.
        process->deleteLater();
        return;
    }
    process->setParent(nullptr);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
}

} // namespace tamb
