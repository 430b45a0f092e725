#include "platform/linux/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace tamb {

DesktopUrlOpener::DesktopUrlOpener(QString openerCommand) : m_openerCommand(std::move(openerCommand)) {}

bool DesktopUrlOpener::open(const QUrl &url)
{
    // Only absolute URLs: the text becomes an argument of the opener command, and a relative one
    // could start with "-" and read as an option.
    if (!url.isValid() || url.isRelative())
        return false;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Qt's desktop services launch the same command; without it they print a warning of their
        // own and open nothing, where the caller has a better word for the user.
        if (QStandardPaths::findExecutable(m_openerCommand).isEmpty())
            return false;
        return QDesktopServices::openUrl(url);
    }
    QProcess opener;
    opener.setProgram(m_openerCommand);
    opener.setArguments({url.toString(QUrl::FullyEncoded)});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    return opener.startDetached();
}

} // namespace tamb
