// Every end-to-end program draws on an X display of its own (a private Xvfb), so
// tests that photograph the screen or click on it run beside the others with no
// window of theirs in between, and a key never goes to another test's window.
// Without Xvfb the program stays on the display it was given.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <gtest/gtest.h>
#include "tests/support/harness.h"

namespace {

class OwnDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        if (!e2e::hasDisplayAndPrograms({"Xvfb"})) return;
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        std::string readyFd = std::to_string(ready[1]);
        std::string log = e2e::makeScratchDir("display") + "/xvfb.log";
        pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Gone with this program, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            fcntl(ready[1], F_SETFD, 0);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            // -noreset: between two launches of the client the server would reset,
            // and drop a client (the next launch, a screenshot) connecting just then.
            execlp("Xvfb", "Xvfb", "-displayfd", readyFd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&wait, 1, 20000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) {
            std::fprintf(stderr, "own display: Xvfb did not start; staying on %s\n", std::getenv("DISPLAY"));
            TearDown();
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("XAUTHORITY");  // the shared display's cookie means nothing here
    }

    void TearDown() override {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

[[maybe_unused]] auto* const ownDisplay = ::testing::AddGlobalTestEnvironment(new OwnDisplay);

}  // namespace
