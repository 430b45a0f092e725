#pragma once

#include <QUrl>

namespace tamb {

// Hands a URL (a settings page of another application, a file) to the desktop, which opens it with
// the default handler. Fire and forget: the result only says whether it was handed over.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};

} // namespace tamb
