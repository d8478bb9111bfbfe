/*
 * Implements the end-to-end harness: small helpers for files, shell commands, polling and /proc, a
 * Process that runs a child on pipes, the local site and the client built on Process, and the
 * home-page fixture. Each Process owns one reader thread that appends the child's output lines and
 * their read times under a mutex, and every wait polls those lines through waitUntil. The client
 * is driven by writing one command line and finding the answer line that matches it by position.
 * Devsite learns its port from its own first output line and is then queried over HTTP.
 */
#include "tests/support/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <httplib.h>

namespace fs = std::filesystem;

namespace e2e {

// Decodes base64 and skips every character outside the alphabet, padding included. For example,
// "TWE=" gives T=19, then W=22 fills 12 bits and writes 1238>>4 = 77 ('M'), then E=4 fills 10 bits
// and writes 79236>>2 & 0xFF = 97 ('a'), and '=' is skipped, giving "Ma".
std::string base64Decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    int bits = 0, buffer = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) continue;
        // The mask keeps the buffer at 24 bits so the shift can never overflow an int; after a
        // byte is written only the low `bits` (fewer than 8) still matter.
        buffer = ((buffer << 6) | v) & 0xFFFFFF;  // the bits not yet written out
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

namespace {

// Every answer and event line the client prints starts with this prefix.
const std::string kPrefix = "automation: ";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The program's path: found on PATH for a bare name; "" when there is none.
std::string programPath(const std::string& name) {
    // A name containing '/' is returned as it is, without any check; a bare name takes the first
    // executable match in PATH order, and empty PATH entries are skipped.
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    return "";
}

bool hasProgram(const std::string& name) { return !programPath(name).empty(); }

}  // namespace

std::string makeScratchDir(const std::string& name) {
    static std::atomic<int> counter{0};
    fs::path base = fs::path(KELVA_BINARY_DIR) / "e2e-scratch";
    fs::create_directories(base);
    // The pid keeps parallel test processes apart and the counter keeps calls within one process
    // apart.
    std::string stem = name + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fs::path dir = base / stem;
    // Clears anything left by an earlier run that happened to have the same pid and count.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

bool hasDisplayAndPrograms(const std::vector<std::string>& programs) {
    if (!std::getenv("DISPLAY")) return false;
    for (const auto& program : programs)
        if (!hasProgram(program)) return false;
    return true;
}

Pixels decodePicture(const std::string& path, const std::string& scratch) {
    static std::atomic<int> counter{0};
    Pixels p;
    p.path = path;
    std::string stem = scratch + "/decoded-" + std::to_string(counter++);
    std::string raw = stem + ".rgb", size = stem + ".size";
    // convert writes the raw 8-bit RGB bytes and identify writes "W H" into the size file; if
    // either fails, Pixels holds only the path and valid() is false.
    if (!shell("convert '" + path + "' -depth 8 rgb:'" + raw + "' && identify -format '%w %h' '" + path + "' > '" +
               size + "'"))
        return p;
    std::ifstream(size) >> p.width >> p.height;
    std::ifstream in(raw, std::ios::binary);
    p.rgb.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(raw);
    fs::remove(size);
    return p;
}

Pixels screenshot(const std::string& name, const std::string& scratch) {
    std::string path = std::string(KELVA_BINARY_DIR) + "/tests/e2e/" + name;
    // Photographs the whole root window, so everything on the display is included, not just the
    // client.
    if (!shell("import -window root '" + path + "'")) {
        Pixels none;
        none.path = path;
        return none;
    }
    return decodePicture(path, scratch);
}

std::string launchedBeforeDataDir() {
    std::string dir = makeScratchDir("client");
    std::ofstream(dir + "/defaults.json") << R"({"firstLaunched":"NO"})";
    return dir;
}

// cond is checked once before the deadline test, so it runs at least once even with a zero
// timeout.
bool waitUntil(const std::function<bool()>& cond, double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<ProcessInfo> runningProcesses() {
    std::vector<ProcessInfo> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        // Only directories with all-digit names are processes; an entry that disappears while
        // being read fails getline and is skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The stat line reads "pid (comm) state ppid pgrp ...". The last ')' is used because the
        // command name may itself contain ')' or spaces, and close + 2 skips the ") " that follows
        // it.
        auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        ProcessInfo process;
        process.pid = std::atoi(name.c_str());
        process.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        if (rest >> process.state >> process.parent >> process.group) found.push_back(process);
    }
    return found;
}

// --- Process -------------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                 const std::string& stderrPath) {
    // Everything the child needs is made before the fork: between fork and exec
    // the child may only make async-signal-safe calls (no allocation, no setenv),
    // as the reader threads of this process may hold the allocator's locks.
    std::string program = programPath(argv.at(0));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment;
    // Inherited variables whose name appears in `env` are dropped here, so the value given in
    // `env` replaces them instead of sitting beside them.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(env.begin(), env.end(), [&](const auto& kv) { return kv.first == key; });
        if (!replaced) environment.push_back(entry);
    }
    for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int inPipe[2], outPipe[2];
    // O_CLOEXEC closes the original pipe ends at exec, in this child and in any child forked
    // later. Only the dup2 copies on 0 and 1 survive, so the write end of outPipe is held only by
    // this child and its descendants.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        setpgid(0, 0);  // its own group, so stop() reaches helpers it started
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        // The child's stderr is truncated on each start; if the file cannot be opened, the child
        // keeps this process's stderr.
        int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        execve(program.c_str(), args.data(), envp.data());
        // Reached only when execve fails, for example when programPath found nothing and the path
        // is "".
        _exit(127);
    }
    // The parent closes the child's ends so that the reader sees end-of-file once the child's side
    // is gone.
    close(inPipe[0]);
    close(outPipe[1]);
    in_ = inPipe[1];
    out_ = outPipe[0];
    reader_ = std::thread([this] { readLoop(); });
}

// Order matters: stop the group, close stdin, join the reader (it ends at end-of-file on out_),
// and only then close out_ so the thread never reads a closed descriptor.
Process::~Process() {
    stop(2);
    if (in_ >= 0) close(in_);
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) close(out_);
}

void Process::readLoop() {
    std::string pending;
    char buf[4096];
    while (true) {
        ssize_t n = read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero is end-of-file; any other error also ends the loop.
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        size_t pos;
        // Each complete line is stamped when it is split out here, which is what lineTime reports.
        while ((pos = pending.find('\n')) != std::string::npos) {
            std::lock_guard lock(mutex_);
            lines_.push_back(pending.substr(0, pos));
            lineTimes_.push_back(std::chrono::steady_clock::now());
            pending.erase(0, pos + 1);
        }
    }
    std::lock_guard lock(mutex_);
    // A last piece of output without a trailing newline still becomes a line at end-of-file.
    if (!pending.empty()) {
        lines_.push_back(pending);
        lineTimes_.push_back(std::chrono::steady_clock::now());
    }
}

void Process::writeLine(const std::string& line) {
    std::string text = line + "\n";
    // Ignoring SIGPIPE is process-wide. Writing to a child that has gone then fails with an error
    // instead of killing the test binary.
    signal(SIGPIPE, SIG_IGN);
    if (write(in_, text.data(), text.size()) < 0) { /* the child is gone; the wait times out */
    }
}

std::vector<std::string> Process::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::optional<std::string> Process::waitForLine(const std::string& text, double timeoutSeconds, size_t from) {
    std::optional<std::string> found;
    waitUntil(
        [&] {
            std::lock_guard lock(mutex_);
            // Rescans from `from` on every poll and answers the earliest matching line; it returns
            // nullopt if the time runs out.
            for (size_t i = from; i < lines_.size(); ++i)
                if (lines_[i].find(text) != std::string::npos) {
                    found = lines_[i];
                    return true;
                }
            return false;
        },
        timeoutSeconds);
    return found;
}

std::optional<std::chrono::steady_clock::time_point> Process::lineTime(const std::string& text, size_t from) const {
    std::lock_guard lock(mutex_);
    for (size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].find(text) != std::string::npos) return lineTimes_[i];
    return std::nullopt;
}

bool Process::running() {
    if (exited_ || pid_ <= 0) return false;
    // Reaps the child without blocking; once it has exited, status_ keeps the raw wait status and
    // later calls return false at once.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return !exited_;
}

int Process::stop(double graceSeconds) {
    if (!running()) return status_;
    // The negative pid signals the whole process group made by setpgid in the child, helpers
    // included.
    kill(-pid_, SIGTERM);
    if (!waitUntil([&] { return !running(); }, graceSeconds)) {
        kill(-pid_, SIGKILL);
        // After SIGKILL the wait blocks until the child is reaped, so a zombie is never left
        // behind.
        waitpid(pid_, &status_, 0);
        exited_ = true;
    }
    return status_;
}

// --- Devsite -------------------------------------------------------------------

Devsite::Devsite(std::string scratch) : scratch_(scratch.empty() ? makeScratchDir("devsite") : std::move(scratch)) {
    configPath_ = scratch_ + "/config.json";
    std::string binary = std::string(KELVA_BINARY_DIR) + "/devsite/kelva-devsite";
    process_ =
        std::make_unique<Process>(std::vector<std::string>{binary, "--port", "0", "--write-config", configPath_,
                                                           "--record", scratch_ + "/record.jsonl"},
                                  std::vector<std::pair<std::string, std::string>>{}, scratch_ + "/devsite.stderr");
    auto line = process_->waitForLine("listening on 127.0.0.1:", 20);
    if (!line) throw std::runtime_error("devsite did not start: " + readFile(scratch_ + "/devsite.stderr"));
    port_ = std::stoi(line->substr(line->rfind(':') + 1));
}

Devsite::~Devsite() { stop(); }

void Devsite::stop() {
    if (process_) process_->stop();
}

static nlohmann::json getJson(int port, const std::string& target) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    auto res = client.Get(target);
    // With no answer or a non-200 status the result is an empty array, so callers that loop over
    // it see nothing. A body that is not JSON gives a discarded value instead of throwing.
    if (!res || res->status != 200) return nlohmann::json::array();
    return nlohmann::json::parse(res->body, nullptr, false);
}

nlohmann::json Devsite::requests(const std::string& path) const {
    return getJson(port_, path.empty() ? "/__control/requests"
                                       : "/__control/requests?path=" + httplib::detail::encode_query_param(path));
}

nlohmann::json Devsite::reports() const { return getJson(port_, "/__control/reports"); }

int Devsite::control(const std::string& pathAndQuery, const std::string& body) const {
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Post("/__control/" + pathAndQuery, body, "text/plain");
    // Returns 0 when no response came at all, which keeps it apart from any HTTP status.
    return res ? res->status : 0;
}

std::optional<nlohmann::json> Devsite::waitForRequest(const std::function<bool(const nlohmann::json&)>& match,
                                                      double timeoutSeconds) const {
    std::optional<nlohmann::json> found;
    waitUntil(
        [&] {
            // Fetches the whole record again on each 50 ms poll and takes the first match in
            // record order.
            for (const auto& r : requests())
                if (match(r)) {
                    found = r;
                    return true;
                }
            return false;
        },
        timeoutSeconds);
    return found;
}

std::optional<nlohmann::json> Devsite::waitForRequest(const std::string& path, const std::string& query,
                                                      double timeoutSeconds) const {
    return waitForRequest(
        [&](const nlohmann::json& r) {
            return r.value("path", "") == path && (query.empty() || r.value("query", "") == query);
        },
        timeoutSeconds);
}

std::string Devsite::header(const nlohmann::json& request, const std::string& name) {
    // Returns the first header whose name matches regardless of case; the value must be a JSON
    // string.
    if (!request.contains("headers")) return "";
    for (const auto& [k, v] : request["headers"].items())
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v.get<std::string>();
    return "";
}

// --- Client --------------------------------------------------------------------

Client::Client(ClientOptions options) {
    dataDir_ = options.dataDir.empty() ? makeScratchDir("client") : options.dataDir;
    stderrPath_ = dataDir_ + "/kelva.stderr";
    std::string home = dataDir_ + "/home";
    fs::create_directories(home + "/cache");
    std::vector<std::pair<std::string, std::string>> env{
        {"KELVA_TEST_AUTOMATION", "1"},
        {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
        {"GSETTINGS_BACKEND", "memory"},
        {"XDG_CACHE_HOME", home + "/cache"},
        {"XDG_CONFIG_HOME", home + "/config"},
        {"NO_AT_BRIDGE", "1"},
    };
    for (const auto& e : options.env) env.push_back(e);
    std::vector<std::string> argv;
    // The client ends itself after the time-out whatever happens.
    if (hasProgram("timeout")) argv = {"timeout", "-k", "5", std::to_string(static_cast<int>(options.timeoutSeconds))};
    argv.push_back(std::string(KELVA_BINARY_DIR) + "/app/kelva");
    std::string configPath = options.configPath;
    // The configuration is merged as a JSON merge patch and written to a separate file, so the
    // site's own configuration file is left unchanged.
    if (!options.configChanges.is_null()) {
        std::ifstream in(options.configPath);
        auto config = nlohmann::json::parse(in);
        config.merge_patch(options.configChanges);
        configPath = home + "/changed-config.json";
        std::ofstream(configPath) << config.dump(2);
    }
    argv.insert(argv.end(), {"--config", configPath, "--data-dir", dataDir_});
    process_ = std::make_unique<Process>(argv, env, stderrPath_);
}

namespace {

// The process that runs as `pid`'s child, if any (the client runs under a
// time-limit wrapper), else `pid` itself.
int innermost(int pid) {
    // Answers the first process whose parent is `pid`, which under the time-limit wrapper is the
    // client itself.
    for (const auto& process : runningProcesses())
        if (process.parent == pid) return process.pid;
    return pid;
}

// A test that failed while the client still runs: where each of its threads
// stands goes to the test's output (when gdb is there), so a client that hangs
// leaves its stacks behind.
void printStacksOnFailure(int pid) {
    // Runs only when the current test has already failed and gdb can be found.
    if (!::testing::Test::HasFailure() || std::system("command -v gdb >/dev/null 2>&1") != 0) return;
    std::fprintf(stderr, "e2e: the client's threads at the failure:\n");
    std::fflush(stderr);
    // The redirections are applied in order, so the backtraces go to the test's stderr and gdb's
    // own messages are thrown away; timeout 60 limits how long gdb may hang.
    std::string command = "timeout 60 gdb -p " + std::to_string(innermost(pid)) +
                          " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt 25' 1>&2 2>/dev/null";
    (void)std::system(command.c_str());
}

}  // namespace

int Client::pid() const { return innermost(process_->pid()); }

Client::~Client() {
    // The stacks are taken before stop(), while the client's threads still exist.
    if (process_->running()) printStacksOnFailure(process_->pid());
    stop();
}

int Client::stop() { return process_->stop(); }

std::optional<std::string> Client::command(const std::string& line, double timeoutSeconds) {
    std::lock_guard lock(commandMutex_);
    // Answers come in order, one for each command: ours is the one numbered like the
    // command, also when an earlier command gave up before its answer came. Events are no answers.
    auto isAnswer = [](const std::string& l) {
        return l.rfind(kPrefix, 0) == 0 && l.rfind(kPrefix + "opened ", 0) != 0 && l.rfind(kPrefix + "loaded ", 0) != 0;
    };
    // Counts every command, including ones whose wait gives up. For example, if command 0 timed
    // out and its answer comes late, command 1 still takes the second answer line and not that
    // stale one.
    const size_t before = commandsSent_++;
    process_->writeLine(line);
    std::optional<std::string> answer;
    waitUntil(
        [&] {
            size_t seen = 0;
            // Copies all lines on every poll and counts answer lines from the start, skipping
            // "opened" and "loaded" events.
            for (const auto& l : process_->lines())
                if (isAnswer(l) && seen++ == before) {
                    answer = l.substr(kPrefix.size());
                    return true;
                }
            return false;
        },
        timeoutSeconds);
    return answer;
}

nlohmann::json Client::state(double timeoutSeconds) {
    auto answer = command("state", timeoutSeconds);
    // Null when no answer came. Text that is not JSON parses to a discarded value, so both fail
    // waitForState's is_object check.
    if (!answer) return nullptr;
    return nlohmann::json::parse(*answer, nullptr, false);
}

bool Client::waitForState(const std::function<bool(const nlohmann::json&)>& cond, double timeoutSeconds) {
    return waitUntil(
        [&] {
            // Each poll gives a single state command at most 2 s, so one slow answer does not use
            // up the whole wait.
            auto s = state(2);
            return s.is_object() && cond(s);
        },
        timeoutSeconds);
}

std::optional<std::string> Client::waitForOpenedURL(double timeoutSeconds) {
    auto line = process_->waitForLine(kPrefix + "opened ", timeoutSeconds);
    if (!line) return std::nullopt;
    // Searches from the first line each time, so repeated calls answer the earliest opened
    // address.
    return line->substr((kPrefix + "opened ").size());
}

bool Client::waitForLoaded(const std::string& url, double timeoutSeconds) {
    // Any line since start-up that contains the prefix and the url counts, including lines where
    // the url is followed by more text.
    return process_->waitForLine(kPrefix + "loaded " + url, timeoutSeconds).has_value();
}

std::string Client::errorOutput() const { return readFile(stderrPath_); }

void HomeClientTest::SetUp() {
    client = std::make_unique<Client>(
        ClientOptions{.configPath = site.configPath(), .dataDir = launchedBeforeDataDir(), .env = {}});
    // The site member is already running before SetUp; the fixture waits up to 60 s for tab 0 to
    // show the home page and its title, and prints the client's stderr if it does not.
    ASSERT_TRUE(client->waitForState(
        [&](const nlohmann::json& s) { return s["tabs"][0] == site.url("/?from=1") && s["titles"][0] == "咔咔玩家圈"; },
        60))
        << client->errorOutput();
}

void HomeClientTest::open(const std::string& address) { ASSERT_EQ(client->command("open " + address), "ok"); }

nlohmann::json HomeClientTest::eval(const std::string& script) {
    // A missing answer becomes the text "null", and so JSON null; an answer that is not JSON
    // parses to a discarded value instead of throwing.
    return nlohmann::json::parse(client->command("eval " + script).value_or("null"), nullptr, false);
}

}  // namespace e2e
