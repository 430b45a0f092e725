#pragma once

#include "platform/ProgramLauncher.h"

#include <chrono>

namespace tamb {

// Starts the desktop's programs as children of tamb, in a session of their own, with their standard
// streams on the null device, and reports how each went without waiting for it.
//
// A child that has not ended within the verdict time counts as handed over: an opener that stays
// (a generic one waiting for the editor it started, a settings program showing its window) has
// shown the user something. It is never killed; tamb reaps it whenever it ends, and one that
// outlives tamb runs on. An empty command fails.
class DesktopLauncher final : public ProgramLauncher {
public:
    // The desktops' openers hand the file over and exit within a moment, even on a cold start.
    static constexpr std::chrono::milliseconds defaultVerdictTime{10000};

    explicit DesktopLauncher(std::chrono::milliseconds verdictTime = defaultVerdictTime);
    void launch(const QStringList &command, QObject *context, OpenDone done) override;

private:
    std::chrono::milliseconds m_verdictTime;
};

} // namespace tamb
