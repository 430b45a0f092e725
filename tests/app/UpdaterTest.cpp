#include "app/Updater.h"

#include <gtest/gtest.h>

using namespace tamb;

TEST(Updater, VersionDescription)
{
    EXPECT_EQ(Updater::versionDescription("1.2", "34"), "1.2 (34)");
    EXPECT_EQ(Updater::versionDescription(std::nullopt, std::nullopt), "dev");
    EXPECT_EQ(Updater::versionDescription("1.2", std::nullopt), "1.2");
    EXPECT_EQ(Updater::versionDescription(std::nullopt, "34"), "dev (34)");
}

TEST(Updater, BuildVersion)
{
    // This build's project version, with the build number of a local build.
    const std::string text = Updater::versionDescription();
    EXPECT_EQ(text.rfind(TAMB_TEST_PROJECT_VERSION, 0), 0u) << text;
    EXPECT_EQ(text, std::string(TAMB_TEST_PROJECT_VERSION) + " (" + TAMB_TEST_BUILD_NUMBER + ")");
}
