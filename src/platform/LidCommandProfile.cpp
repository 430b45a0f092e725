/*
 * Checks login names against the plain-name pattern, and builds the root shell script that
 * installs the sudoers rule from the given tool paths.
 */
#include "LidCommandProfile.h"

namespace tamb {

bool isSupportedUserName(std::string_view userName)
{
    if (userName.empty())
        return false;
    const auto lowerOrUnderscore = [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; };
    // The first character may be only a lowercase letter or underscore; later ones may also be
    // digits, dots or hyphens. For example, "ann.b-2" passes and "2ann" fails here.
    if (!lowerOrUnderscore(userName.front()))
        return false;
    for (char c : userName.substr(1)) {
        if (!lowerOrUnderscore(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-')
            return false;
    }
    return true;
}

std::string sudoersInstallScript(const SudoersPaths &paths, std::string_view ruleLine, std::string_view group)
{
    // The rule's line feed sits inside the single-quoted printf argument, between lines 3 and 4.
    std::string script = "set -e\n";
    script += "tmp=$(" + paths.mktempPath + ")\n";
    script += paths.printfPath + " '%s' '" + std::string(ruleLine) + "\n";
    script += "' > \"$tmp\"\n";
    script += paths.visudoPath + " -cf \"$tmp\"\n";
    script += paths.installPath + " -m 0440 -o root -g " + std::string(group) + " \"$tmp\" " + paths.sudoersPath + "\n";
    // This line is reached only after install succeeded: under set -e, a failed earlier step stops
    // the script and leaves the temporary file behind.
    script += paths.rmPath + " -f \"$tmp\"";
    return script;
}

} // namespace tamb
