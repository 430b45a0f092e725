#pragma once

#include "platform/UrlOpener.h"

#include <QMetaObject>
#include <QObject>

#include <vector>

namespace tamb {

// Tells `done` the outcome later on the event loop, as the desktop's opener and launcher do, unless
// `context` is gone by then.
inline void tellLater(QObject *context, OpenDone done, OpenOutcome outcome)
{
    if (context)
        QMetaObject::invokeMethod(
            context, [done = std::move(done), outcome] { done(outcome); }, Qt::QueuedConnection);
}

// Remembers what it was asked to open and reports `outcome` for each.
class FakeUrlOpener : public UrlOpener {
public:
    std::vector<QUrl> opened;
    OpenOutcome outcome = OpenOutcome::handedOver;

    void open(const QUrl &url, QObject *context, OpenDone done) override
    {
        opened.push_back(url);
        tellLater(context, std::move(done), outcome);
    }
};

} // namespace tamb
