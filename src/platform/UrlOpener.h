#pragma once

#include <QUrl>

#include <functional>

class QObject;

namespace tamb {

// What became of something handed to the desktop to open: handed over (its opener took it), or
// failed (no opener, or one that could not start, crashed or exited with a non-zero status).
enum class OpenOutcome { handedOver, failed };
using OpenDone = std::function<void(OpenOutcome)>;

// Hands a URL (a settings page of another application, a file) to the desktop, which opens it with
// the default handler. Never waits: `done` is called later on the main thread, exactly once, unless
// `context` is destroyed first.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QUrl &url, QObject *context, OpenDone done) = 0;
};

} // namespace tamb
