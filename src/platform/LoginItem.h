#pragma once

#include <string>

namespace tamb {

// Whether tamb starts when the user logs in, and the way to change that.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Read afresh every time from wherever the registration lives.
    virtual bool isEnabled() const = 0;
    // Registers (true) or unregisters (false) tamb; returns the error's text, empty on success.
    virtual std::string setEnabled(bool enabled) = 0;
};

} // namespace tamb
