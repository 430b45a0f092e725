#pragma once

#include "platform/UrlOpener.h"

#include <QStringList>

namespace tamb {

// Starts a program of the desktop for the user (its power settings, say): the command's first
// element is the program, each further one a single argument, never read by a shell. Never waits:
// `done` is called later on the main thread, exactly once, unless `context` is destroyed first.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual void launch(const QStringList &command, QObject *context, OpenDone done) = 0;
};

} // namespace tamb
