#pragma once

#include "platform/UrlOpener.h"

#include <vector>

namespace tamb {

class FakeUrlOpener : public UrlOpener
{
public:
    std::vector<QUrl> opened;
    bool result = true;

    bool open(const QUrl &url) override
    {
        opened.push_back(url);
        return result;
    }
};

} // namespace tamb
