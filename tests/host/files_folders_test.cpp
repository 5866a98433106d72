#include <gtest/gtest.h>

#include "host/files/folders.h"

namespace gx {
namespace {

// One rule for the configuration and the state folder: the XDG variable when absolute, else the
// home ($HOME when absolute, else the account's) with the XDG default below it.
TEST(UserFolders, FollowTheXdgRulesWithOneFallbackForTheHome) {
    struct Case {
        UserFolder which;
        const char* xdg;
        const char* home;
        const char* account;
        const char* folder;
    };
    const Case cases[] = {
        {UserFolder::Config, "/cfg", "/home/me", nullptr, "/cfg/gambolix"},
        {UserFolder::Config, "/cfg/", "/home/me", nullptr, "/cfg/gambolix"},
        {UserFolder::Config, nullptr, "/home/me", nullptr, "/home/me/.config/gambolix"},
        {UserFolder::Config, "", "/home/me/", nullptr, "/home/me/.config/gambolix"},
        {UserFolder::Config, "relative/cfg", "/home/me", nullptr, "/home/me/.config/gambolix"},
        {UserFolder::Config, "/cfg", nullptr, nullptr, "/cfg/gambolix"},
        {UserFolder::State, "/var/state", "/home/me", nullptr, "/var/state/gambolix"},
        {UserFolder::State, "relative", "/home/me", nullptr, "/home/me/.local/state/gambolix"},
        {UserFolder::State, nullptr, nullptr, "/home/acct", "/home/acct/.local/state/gambolix"},
        // A relative HOME is no home: the account's is taken.
        {UserFolder::Config, nullptr, "me", "/home/acct", "/home/acct/.config/gambolix"},
        {UserFolder::State, nullptr, "", nullptr, ""},
        {UserFolder::Config, "relative", "relative", "also/relative", ""},
        {UserFolder::State, nullptr, "/", nullptr, "/.local/state/gambolix"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(userFolder(c.which, c.xdg, c.home, c.account), c.folder)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)") << " / "
            << (c.account ? c.account : "(none)");
}

}  // namespace
}  // namespace gx
