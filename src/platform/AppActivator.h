#pragma once

#include <cstdint>

namespace tamb {

// Brings the windows of another running application, known by its process id, to the front.
class AppActivator {
public:
    virtual ~AppActivator() = default;
    // False when no window of that process was found or the desktop offers no way to do it.
    virtual bool activate(int32_t pid) = 0;
};

} // namespace tamb
