#pragma once

#include "platform/UrlOpener.h"
#include "platform/linux/DesktopLauncher.h"

#include <QString>

namespace tamb {

// Hands the URL to the desktop's opener command (xdg-open), as its one argument, through a
// DesktopLauncher: a missing command, one that fails to start, crashes or exits with a non-zero
// status (xdg-open's 3: no application for this kind of file) is a failure.
class DesktopUrlOpener final : public UrlOpener {
public:
    explicit DesktopUrlOpener(QString openerCommand = QStringLiteral("xdg-open"),
                              std::chrono::milliseconds verdictTime = DesktopLauncher::defaultVerdictTime);
    void open(const QUrl &url, QObject *context, OpenDone done) override;

private:
    QString m_openerCommand;
    DesktopLauncher m_launcher;
};

} // namespace tamb
