#pragma once
// Runs one test of this binary again inside a network namespace of its own (root
// only): there it may bring the loopback link and routes up and down without
// touching the machine's network. The system network monitor is pinned to the
// kernel's routing table, which is what the namespace changes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kit::netns {

inline std::string namespaceId() {
    struct stat st {};
    return stat("/proc/self/ns/net", &st) == 0 ? std::to_string(st.st_ino) : "";
}

// True inside the child, and only when its namespace really is not the parent's.
inline bool inChild() {
    const char* parent = std::getenv("KELVA_NETNS_PARENT");
    return parent && namespaceId() != parent;
}

inline int sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct Run {
    std::string skipReason;  // not empty: no namespace could be made
    bool passed = false;
    bool skipped = false;  // the child skipped
    std::string output;
};

// testName as for --gtest_filter ("Suite.Name").
inline Run runInChild(const std::string& testName) {
    Run run;
    if (geteuid() != 0) {
        run.skipReason = "making a network namespace (unshare -n) needs root";
        return run;
    }
    if (sh("unshare -n true") != 0) {
        run.skipReason = "unshare -n failed: network namespaces cannot be made here";
        return run;
    }
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        run.skipReason = "cannot find this test binary";
        return run;
    }
    self[n] = 0;
    char log[] = "/tmp/kelva-netns-XXXXXX";
    int fd = mkstemp(log);
    if (fd < 0) {
        run.skipReason = "cannot make a temporary file";
        return run;
    }
    close(fd);
    std::string command = "unshare -n env KELVA_NETNS_PARENT=" + namespaceId() + " GIO_USE_NETWORK_MONITOR=netlink '" +
                          self + "' --gtest_filter=" + testName + " >" + log + " 2>&1";
    run.passed = std::system(command.c_str()) == 0;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    std::remove(log);
    run.skipped = run.output.find("[  SKIPPED ]") != std::string::npos;
    return run;
}

}  // namespace kit::netns

// The body of a test that must run in a namespace: in the parent it re-runs the test
// in a child and reports the child's result; in the child it goes on.
#define KELVA_RUN_IN_NETWORK_NAMESPACE()                                                                               \
    do {                                                                                                               \
        if (!::kit::netns::inChild()) {                                                                                \
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();                                \
            auto run = ::kit::netns::runInChild(std::string(info->test_suite_name()) + "." + info->name());            \
            if (!run.skipReason.empty()) GTEST_SKIP() << run.skipReason;                                               \
            if (run.skipped) GTEST_SKIP() << "skipped in the namespace:\n" << run.output;                              \
            EXPECT_TRUE(run.passed) << run.output;                                                                     \
            return;                                                                                                    \
        }                                                                                                              \
        if (::kit::netns::sh("ip link show lo") != 0) GTEST_SKIP() << "the ip command is missing";                     \
    } while (0)
