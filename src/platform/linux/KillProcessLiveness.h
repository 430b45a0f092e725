#pragma once

#include "platform/ProcessLiveness.h"

namespace tamb {

// kill(pid, 0): the process exists when the signal could be sent or was refused (EPERM: another
// user's process).
class KillProcessLiveness : public ProcessLiveness {
public:
    bool isProcessAlive(int32_t pid) override;
};

} // namespace tamb
