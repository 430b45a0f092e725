/*
 * Checks the ordered list of paths that VekLocator::candidates builds for the vek tool. An
 * override comes first when given, even an empty one. Next comes one entry per version name that
 * reads as a number, highest value first, then Current if that name is listed. Fixed install paths
 * close the list. versionsDirectory joins the path under home as plain text.
 */
#include "core/VekLocator.h"

#include <gtest/gtest.h>

using namespace tamb;

namespace {

// Versions directory expected for home /Users/me.
const std::string versions = "/Users/me/Library/Application Support/com.brightmantle.vek/VekServer/Versions";
// Suffix appended after each version name to reach the tool inside that version.
const std::string tool = "/Vek Server.app/Contents/MacOS/vek";

// These paths end every case, in this order, with home joined exactly as given.
std::vector<std::string> fixedPaths(const std::string &home)
{
    return {"/Applications/Vek Beta.app/Contents/Helpers/Vek Server.app/Contents/MacOS/vek",
            "/Applications/Vek.app/Contents/Helpers/Vek Server.app/Contents/MacOS/vek", home + "/.local/bin/vek",
            "/opt/homebrew/bin/vek", "/usr/local/bin/vek"};
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Names are read as signed decimal integers and written back plainly, so "007" becomes 7 and "+3"
// becomes 3. Equal values keep one entry each. Names with other characters, a leading blank, a
// bare or doubled sign, or too many digits to read are passed over. Lowercase "current" is passed
// over too.
TEST(VekLocator, Candidates)
{
    const struct {
        const char *name;
        std::string home;
        std::optional<std::string> override;
        std::vector<std::string> versionNames;
        std::vector<std::string> expected;
    } cases[] = {
        {"numbers highest first, then Current",
         "/Users/me",
         std::nullopt,
         {"9", "12", "Current", "notes", "007"},
         concat({versions + "/12" + tool, versions + "/9" + tool, versions + "/7" + tool, versions + "/Current" + tool},
                fixedPaths("/Users/me"))},
        {"no version names", "/Users/me", std::nullopt, {}, fixedPaths("/Users/me")},
        {"override first, even empty", "/Users/me", "", {}, concat({""}, fixedPaths("/Users/me"))},
        {"override before versions",
         "/Users/me",
         "/tmp/vek",
         {"3"},
         concat({"/tmp/vek", versions + "/3" + tool}, fixedPaths("/Users/me"))},
        {"signs read and are written back plainly",
         "/Users/me",
         std::nullopt,
         {"-4", "+3", "0"},
         concat({versions + "/3" + tool, versions + "/0" + tool, versions + "/-4" + tool}, fixedPaths("/Users/me"))},
        {"equal numbers give equal entries",
         "/Users/me",
         std::nullopt,
         {"7", "07"},
         concat({versions + "/7" + tool, versions + "/7" + tool}, fixedPaths("/Users/me"))},
        {"names that are not numbers are passed over",
         "/Users/me",
         std::nullopt,
         {"12a", "1.2", " 5", "+", "-", "+-5", "-+5", "--5", "", "current", "99999999999999999999"},
         fixedPaths("/Users/me")},
        {"home with a trailing slash keeps the double slash",
         "/Users/me/",
         std::nullopt,
         {"1"},
         concat({"/Users/me//Library/Application Support/com.brightmantle.vek/VekServer/Versions/1" + tool},
                fixedPaths("/Users/me/"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VekLocator::candidates(c.home, c.override, c.versionNames), c.expected) << c.name;
}

TEST(VekLocator, VersionsDirectory)
{
    EXPECT_EQ(VekLocator::versionsDirectory("/Users/me"), versions);
    // An empty home gives a path that starts at the root.
    EXPECT_EQ(VekLocator::versionsDirectory(""),
              "/Library/Application Support/com.brightmantle.vek/VekServer/Versions");
}
