#pragma once

#include <QString>

class QWidget;

namespace tamb {

// What the interface offers to open for the user.
enum class OpenTarget { eventLog, config, powerSettings, vekSettings };

// The words when it could not be opened, ending with where it is (a path, a URL or the command
// that shows it) on a line of its own, so the user can still get there.
QString openFailureText(OpenTarget target, const QString &where);

// Says so in a small message box of its own whose text can be selected and copied; it goes when
// closed. A parent window keeps it above that window.
void showOpenFailure(OpenTarget target, const QString &where, QWidget *parent = nullptr);

// The message box's object name, for finding it among the top-level windows.
inline constexpr char openFailureObjectName[] = "openFailure";

} // namespace tamb
