#pragma once

#include "platform/LidCommandProfile.h"

#include <QStringList>

#include <string>
#include <vector>

class QProcess;

namespace tamb {

QStringList commandArguments(const std::vector<std::string> &arguments);

// Sets the command up in `process`, with no input and standard error dropped, to end with tamb.
void prepareCommand(QProcess &process, const Command &command);

// Leaves a child to run to its end without anyone waiting for it; its QProcess deletes itself then.
// A child running as root (`sudo`'s command, or pkexec once the administrator has answered)
// refuses a kill, and destroying its QProcess would wait for it.
void detachChild(QProcess *process);

} // namespace tamb
