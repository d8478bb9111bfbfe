// Whether WebKit's sandbox can start is asked of bubblewrap itself; where it
// cannot, the sandbox goes and the log says why.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "kit/foundation/log.h"
#include "kit/web/webkit_sandbox.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// A stand-in for bubblewrap that fails as it does where namespaces are denied.
std::string deniedBubblewrap() {
    fs::path path = fs::temp_directory_path() / ("kelva-bwrap-denied-" + std::to_string(getpid()));
    std::ofstream(path) << "#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
}

TEST(WebKitSandbox, BubblewrapThatCannotStartIsToldApartWithItsReason) {
    std::string reason;
    EXPECT_FALSE(webkit::bubblewrapStarts(deniedBubblewrap(), reason));
    EXPECT_EQ(reason, "bwrap: No permissions to create new namespace");
    EXPECT_FALSE(webkit::bubblewrapStarts("kelva-no-such-bubblewrap", reason));
    EXPECT_EQ(reason, "kelva-no-such-bubblewrap not found");
    fs::remove(deniedBubblewrap());
}

// The client asks bubblewrap at launch and takes the answer before the first web
// process; a program that never asked at launch asks then.
void settleSandbox(bool checkStartedAtLaunch) {
    if (checkStartedAtLaunch) webkit::startSandboxCheck();
    webkit::keepSandboxWherePossible();
}

// WebKit keeps its sandbox while the variable is absent or "0".
bool sandboxKept() {
    const char* value = getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
    return !value || std::string(value) == "0";
}

// This machine's bubblewrap, where there is one that works: the sandbox stays.
TEST(WebKitSandbox, StaysOnWhereBubblewrapStarts) {
    std::string reason;
    if (!webkit::bubblewrapStarts("bwrap", reason)) GTEST_SKIP() << "bubblewrap cannot start here: " << reason;
    for (bool atLaunch : {false, true}) {
        SCOPED_TRACE(atLaunch ? "checked at launch" : "checked before the first process");
        unsetenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
        LogCapture log;
        settleSandbox(atLaunch);
        EXPECT_TRUE(sandboxKept());
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(WebKitSandbox, GoesWithALogLineWhereBubblewrapCannotStart) {
    std::string path = getenv("PATH");
    for (bool atLaunch : {false, true}) {
        SCOPED_TRACE(atLaunch ? "checked at launch" : "checked before the first process");
        unsetenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS");
        setenv("PATH", "/nonexistent", 1);
        LogCapture log;
        settleSandbox(atLaunch);
        setenv("PATH", path.c_str(), 1);
        EXPECT_STREQ(getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"), "1");
        EXPECT_TRUE(log.contains("WebKit sandbox off: bubblewrap cannot start (bwrap not found)"));
    }
}

// Whoever turned the sandbox off before launch is obeyed, and nothing is asked.
TEST(WebKitSandbox, ATurnedOffSandboxStaysOff) {
    setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    LogCapture log;
    settleSandbox(true);
    EXPECT_STREQ(getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"), "1");
    EXPECT_TRUE(log.contains("WebKit sandbox off, as asked by WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"));
}

}  // namespace
}  // namespace kit
