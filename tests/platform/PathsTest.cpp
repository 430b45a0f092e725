/*
 * Checks that Paths derives its locations from the environment it is given: absolute XDG base
 * directories win, HOME-based defaults fill in otherwise, and the password database supplies home
 * and login name. Each test builds its own QProcessEnvironment, so the real environment only
 * matters where the expected values come from getpwuid for the effective user.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace tamb;

namespace {
// Starts from an empty environment, so any variable not listed here is unset.
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> values)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : values)
        env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return env;
}
} // namespace

TEST(Paths, XdgDirectoriesWithDefaults)
{
    const Paths defaults(environment({{"HOME", "/home/ada"}}));
    EXPECT_EQ(defaults.home(), "/home/ada");
    EXPECT_EQ(defaults.configFile(), "/home/ada/.config/tamb/config.json");
    EXPECT_EQ(defaults.settingsFile(), "/home/ada/.config/tamb/tamb.conf");
    EXPECT_EQ(defaults.debugDirectory(), "/home/ada/.cache/tamb");
    EXPECT_EQ(defaults.claudeSessionsDirectory(), "/home/ada/.claude/sessions");
    EXPECT_EQ(defaults.autostartEntry(), "/home/ada/.config/autostart/tamb.desktop");
    // Without XDG_RUNTIME_DIR the runtime directory is empty; no default is derived from HOME.
    EXPECT_EQ(defaults.runtimeDirectory(), "");

    // Trailing slashes are dropped: /run/user/1000/ gives /run/user/1000, and /tmp/c/ gives
    // /tmp/c/tamb/config.json with a single slash.
    const Paths xdg(environment({{"HOME", "/home/ada/"},
                                 {"XDG_CONFIG_HOME", "/tmp/c/"},
                                 {"XDG_CACHE_HOME", "/tmp/k"},
                                 {"XDG_RUNTIME_DIR", "/run/user/1000/"}}));
    EXPECT_EQ(xdg.runtimeDirectory(), "/run/user/1000");
    EXPECT_EQ(xdg.configFile(), "/tmp/c/tamb/config.json");
    EXPECT_EQ(xdg.settingsFile(), "/tmp/c/tamb/tamb.conf");
    EXPECT_EQ(xdg.debugDirectory(), "/tmp/k/tamb");
    EXPECT_EQ(xdg.autostartEntry(), "/tmp/c/autostart/tamb.desktop");
    // The sessions directory follows HOME even when XDG variables are set.
    EXPECT_EQ(xdg.claudeSessionsDirectory(), "/home/ada/.claude/sessions");

    // Relative or empty base directories are invalid and fall back to the defaults.
    const Paths invalid(environment({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "rel/conf"}, {"XDG_CACHE_HOME", ""}}));
    EXPECT_EQ(invalid.configFile(), "/home/ada/.config/tamb/config.json");
    EXPECT_EQ(invalid.debugDirectory(), "/home/ada/.cache/tamb");
    // A relative runtime directory is rejected and, having no default, gives an empty path.
    EXPECT_EQ(Paths(environment({{"XDG_RUNTIME_DIR", "run/user"}})).runtimeDirectory(), "");
}

TEST(Paths, HomeAndLoginNameFromThePasswordDatabase)
{
    const passwd *own = ::getpwuid(::geteuid());
    ASSERT_NE(own, nullptr);
    // With no HOME at all, the home directory comes from the password entry.
    const Paths noHome{QProcessEnvironment()};
    EXPECT_EQ(noHome.home(), own->pw_dir);
    EXPECT_EQ(noHome.loginName(), own->pw_name);
    // The login name never comes from the environment.
    EXPECT_EQ(Paths(environment({{"USER", "mallory"}, {"LOGNAME", "mallory"}})).loginName(), own->pw_name);
}
