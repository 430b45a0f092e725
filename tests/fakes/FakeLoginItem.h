#pragma once

#include "platform/LoginItem.h"

#include <string>
#include <vector>

namespace tamb {

// A login item that remembers what it was asked; `error` set makes every change fail with that text
// and leaves the registration as it was.
class FakeLoginItem : public LoginItem {
public:
    bool enabled = false;
    std::string error;
    std::vector<bool> requests;

    bool isEnabled() const override { return enabled; }
    std::string setEnabled(bool value) override
    {
        requests.push_back(value);
        if (error.empty())
            enabled = value;
        return error;
    }
};

} // namespace tamb
