#include "app/Updater.h"

#include "app/BuildInfo.h"

namespace tamb {

namespace {

// A constant the build left empty counts as not given.
std::optional<std::string> given(const char *value)
{
    return *value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

std::string Updater::versionDescription()
{
    return versionDescription(given(TAMB_BUILD_VERSION), given(TAMB_BUILD_NUMBER_TEXT));
}

std::string Updater::versionDescription(const std::optional<std::string> &shortVersion,
                                        const std::optional<std::string> &build)
{
    std::string text = shortVersion.value_or("dev");
    if (build)
        text += " (" + *build + ")";
    return text;
}

} // namespace tamb
