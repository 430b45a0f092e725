#pragma once

#include "platform/UrlOpener.h"

#include <QString>

namespace tamb {

// Inside a GUI application the URL goes through Qt's desktop services; a process without one (the
// engine in tests, a headless run) starts the opener command detached. Either way a missing opener
// command is reported as a URL not handed over.
class DesktopUrlOpener final : public UrlOpener
{
public:
    explicit DesktopUrlOpener(QString openerCommand = QStringLiteral("xdg-open"));
    bool open(const QUrl &url) override;

private:
    QString m_openerCommand;
};

} // namespace tamb
