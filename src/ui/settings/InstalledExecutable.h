#pragma once

#include <QString>

namespace tamb {

// The program a launcher or the autostart entry should start: the installed tamb when it is there
// (`cmake --install` puts it in the prefix's bin directory), else the running executable, so that a
// build run from the checkout still starts at login.
QString launchExecutable();

} // namespace tamb
