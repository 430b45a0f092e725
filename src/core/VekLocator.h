#pragma once

#include <optional>
#include <string>
#include <vector>

// Where the companion's command-line tool may be installed, in order of preference. Pure: the
// caller lists the versions directory and tests each candidate for an executable file.
namespace tamb::VekLocator {

// home + "/Library/Application Support/com.brightmantle.vek/VekServer/Versions"
std::string versionsDirectory(const std::string &home);

// The override first (even when empty); then the server copies named by numeric version entries,
// highest first, then "Current"; then the tool inside the beta and the release application, in
// the home directory's ~/.local/bin, and in the two system command directories. Paths are joined
// as plain text: nothing is normalised.
std::vector<std::string> candidates(const std::string &home, const std::optional<std::string> &override,
                                    const std::vector<std::string> &versionNames);

} // namespace tamb::VekLocator
