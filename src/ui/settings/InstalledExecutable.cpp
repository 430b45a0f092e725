/*
 * Returns the build-configured installed executable's absolute path when it is an executable file,
 * else the running program's path.
 */
#include "ui/settings/InstalledExecutable.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tamb {

QString launchExecutable()
{
    const QFileInfo installed(QStringLiteral(TAMB_INSTALLED_EXECUTABLE));
    if (installed.isFile() && installed.isExecutable())
        return installed.absoluteFilePath();
    return QCoreApplication::applicationFilePath();
}

} // namespace tamb
