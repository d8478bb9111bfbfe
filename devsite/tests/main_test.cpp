// The kelva-devsite program as the end-to-end tests and the demo start it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

namespace {

const std::string kProgram = KELVA_BINARY_DIR "/devsite/kelva-devsite";

// A child process and the read end of the pipe carrying its standard output; pid stays -1 and out
// null when the pipe cannot be made.
struct Running {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Forks, points the child's stdout into the pipe and execs the program with args. The parent
// closes the write end, so reads see end of file once the child exits.
Running launch(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kProgram.c_str(), argv.data());
        // Reached only when execv fails; _exit keeps the forked child from running the test
        // process's exit handlers or flushing its copied buffers.
        _exit(127);
    }
    close(pipeFds[1]);
    return {pid, fdopen(pipeFds[0], "r")};
}

TEST(Program, PrintsItsPortWritesTheConfigurationRecordsAndEndsOnTerm) {
    const std::string dir = ::testing::TempDir();
    const std::string tag = std::to_string(getpid());
    const std::string config = dir + "/devsite-config-" + tag + ".json",
                      record = dir + "/devsite-main-record-" + tag + ".jsonl";
    std::remove(config.c_str());
    std::remove(record.c_str());

    // Port 0 lets the program pick a free port, which the test then reads from the first printed
    // line.
    Running site = launch({"--port", "0", "--write-config", config, "--record", record});
    ASSERT_GT(site.pid, 0);
    char line[128] = {};
    ASSERT_TRUE(fgets(line, sizeof line, site.out));
    std::smatch match;
    std::string text = line;
    ASSERT_TRUE(std::regex_match(text, match, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)\n"))) << text;
    int port = std::stoi(match[1]);

    // The configuration is complete by the time the line is printed.
    std::ifstream in(config);
    auto json = nlohmann::json::parse(in);
    EXPECT_EQ(json["hosts"]["mobile"], "127.0.0.1:" + std::to_string(port));

    httplib::Client client("127.0.0.1", port);
    auto page = client.Get("/libao/?from=1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);

    // The record file is read only after the process has exited from SIGTERM with status 0.
    kill(site.pid, SIGTERM);
    int status = 0;
    waitpid(site.pid, &status, 0);
    fclose(site.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::ifstream lines(record);
    std::string first;
    ASSERT_TRUE(std::getline(lines, first));
    auto entry = nlohmann::json::parse(first);
    EXPECT_EQ(entry["path"], "/libao/");
    EXPECT_EQ(entry["query"], "from=1");
    std::remove(config.c_str());
    std::remove(record.c_str());
}

// An unknown option must end the program with exit status 2.
TEST(Program, RefusesUnknownOptions) {
    Running site = launch({"--nonsense", "1"});
    int status = 0;
    waitpid(site.pid, &status, 0);
    fclose(site.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace
