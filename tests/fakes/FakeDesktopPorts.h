#pragma once

#include "fakes/FakeLoginItem.h"
#include "fakes/FakeProgramLauncher.h"
#include "fakes/FakeUrlOpener.h"
#include "ui/settings/SettingsView.h"

namespace tamb {

// The desktop's ports for a status item under test: nothing reaches the real desktop.
inline SettingsPorts &fakeDesktopPorts()
{
    static FakeLoginItem loginItem;
    static FakeUrlOpener opener;
    static FakeProgramLauncher launcher;
    static SettingsPorts ports{loginItem, opener, launcher, {}};
    return ports;
}

} // namespace tamb
