/*
 * Lists, in order of preference, every path where the companion's command-line tool may be
 * installed, built from the home directory, an optional override and the entry names of the
 * versions directory. Numeric entries become server-copy paths, highest first, followed by
 * "Current", then fixed application and command directories.
 */
#include "VekLocator.h"

#include "DecimalText.h"

#include <algorithm>
#include <functional>

namespace tamb::VekLocator {

namespace {

constexpr const char *serverTool = "Vek Server.app/Contents/MacOS/vek";

std::string toolInApplication(const std::string &application)
{
    // For "Vek.app" this gives "/Applications/Vek.app/Contents/Helpers/Vek
    // Server.app/Contents/MacOS/vek".
    return std::string("/Applications/") + application + "/Contents/Helpers/" + serverTool;
}

} // namespace

std::string versionsDirectory(const std::string &home)
{
    return home + "/Library/Application Support/com.brightmantle.vek/VekServer/Versions";
}

std::vector<std::string> candidates(const std::string &home, const std::optional<std::string> &override,
                                    const std::vector<std::string> &versionNames)
{
    std::vector<std::string> paths;
    if (override)
        paths.push_back(*override);

    // Numeric entries are written back as plain numbers, so "007" names the directory "7": the
    // server copies are expected under their canonical version numbers.
    std::vector<int64_t> numbers;
    bool hasCurrent = false;
    // Entries that are neither numeric nor "Current" are dropped; "7" and "007" both read as 7 and
    // so give the same path twice.
    for (const auto &name : versionNames) {
        if (const auto number = parseDecimalInt64(name))
            numbers.push_back(*number);
        else if (name == "Current")
            hasCurrent = true;
    }
    // Highest first: entries "3", "12" and "Current" give 12, then 3, then Current.
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    std::vector<std::string> names;
    for (int64_t number : numbers)
        names.push_back(std::to_string(number));
    if (hasCurrent)
        names.push_back("Current");
    const std::string versions = versionsDirectory(home);
    for (const auto &name : names)
        paths.push_back(versions + "/" + name + "/" + serverTool);

    paths.push_back(toolInApplication("Vek Beta.app"));
    paths.push_back(toolInApplication("Vek.app"));
    paths.push_back(home + "/.local/bin/vek");
    paths.push_back("/opt/homebrew/bin/vek");
    paths.push_back("/usr/local/bin/vek");
    return paths;
}

} // namespace tamb::VekLocator
