#include "platform/linux/DesktopUrlOpener.h"

namespace tamb {

DesktopUrlOpener::DesktopUrlOpener(QString openerCommand, std::chrono::milliseconds verdictTime)
    : m_openerCommand(std::move(openerCommand)), m_launcher(verdictTime)
{
}

void DesktopUrlOpener::open(const QUrl &url, QObject *context, OpenDone done)
{
    QStringList command;
    // Only absolute URLs: the text becomes an argument of the opener command, and a relative one
    // could start with "-" and read as an option. Anything else is an empty command, which fails.
    if (url.isValid() && !url.isRelative())
        command = QStringList{m_openerCommand, url.toString(QUrl::FullyEncoded)};
    m_launcher.launch(command, context, std::move(done));
}

} // namespace tamb
