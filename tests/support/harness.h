#pragma once
// End-to-end harness: the local site (build/devsite/kelva-devsite) on a free port
// and the real client (build/app/kelva) against it, in a fresh data directory.
//
// The client runs with KELVA_TEST_AUTOMATION=1: it reads commands from its standard
// input, one a line, and answers each with one line "automation: <answer>" on its
// standard output. Commands:
//   ping                  -> pong
//   state                 -> JSON: root ("tutorial", "tabs", "none"), tutorialPage,
//                            selectedTab, tabs (top page address of each tab, "" when
//                            none), titles (their document titles), alert (null or {title, message, buttons,
//                            transitioning}),
//                            strip (null or {hidden, frame [x, y, w, h] in the window}),
//                            screen {width, height},
//                            picker (null, or the selected page's open image picker:
//                            {source "library"/"camera", screens, crop null or [x, y, w, h]
//                            in picture points, with picture [w, h] and cropFrame [x, y, w, h]
//                            in window points while the crop step shows}),
//                            transitioning (true while a screen still moves in or out,
//                            when the window takes no touches)
//   tap X Y               -> ok (a tap on the key window, window coordinates)
//   select-tab N          -> ok (the tab bar controller selects tab N)
//   alert-tap I           -> ok, or "no alert" (taps button I of the alert on top)
// On the selected tab's top page (answers are JSON texts):
//   open URL              -> ok (the page's url becomes URL and is loaded again)
//   eval SCRIPT           -> the script's result as a JSON string; null without a page
//   clipboard             -> the general pasteboard's text as a JSON string, or null
//   pages                 -> [{url, title}] for each page of the selected tab's stack
//                            (its url setting and title label text, null when absent)
//   picker-file PATH      -> ok (from now on the image picker's library answers PATH)
//   crop-use, crop-cancel -> ok, or "no crop" (taps 使用 / 取消 of the picker's crop step)
//   picker-cancel         -> ok, or "no picker" (taps 取消 on the picker's source screen)
//   screen                -> the selected tab's top controller: {kind ("page", "account",
//                            "settings", "about", "other"), title (of the bar), presented
//                            (a screen is presented over the window, also while it still
//                            slides in or out), and for the account screen
//                            nickname, level, count, prompt ({text, hidden}) and quitHidden,
//                            for the settings screen tipHidden, for a page its share
//                            content share {title, text, img, link}, each null when unset}
//   tap-text TEXT         -> ok, or "not found": a tap on the middle of the control that
//                            shows TEXT in the top controller's view
//   tap-bar left          -> ok, or "not found": a tap on the top controller's left bar item
//   tap-bar right [I]     -> ... on its right item I (0, the default, is the rightmost)
//   chrome                -> {bubble: null or {hidden, text, frame}, left: frame or null,
//                            right: [frame...], presented}: the unread-count bubble and the
//                            top page's bar items, frames [x, y, w, h] in window
//                            coordinates; how many screens are presented over the window
//   refresh               -> {offset, dragging, header: null or {state, status},
//                            control: null or {refreshing, title}}: the page's scroll
//                            view and its pull-to-refresh header or system control
//   share-panel           -> null, or the share panel on screen: {title, cancel,
//                            cancelFrame, items: [{caption, frame}]}, frames [x, y, w, h]
//                            in window coordinates
// Addresses the client asks the system to open are not opened; each is printed as
// "automation: opened <url>". Every finished page load is printed as "automation: loaded <url>".
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace e2e {

// The bytes of a recorded body (the record holds them in base64).
std::string base64Decode(const std::string& text);

// A new empty directory under the build tree, unique per call.
std::string makeScratchDir(const std::string& name);

// A new data directory whose user defaults say the tutorial was already shown.
std::string launchedBeforeDataDir();

// A running process as /proc tells it.
struct ProcessInfo {
    int pid = 0;
    std::string name;  // the command name
    char state = '?';  // 'Z' for a zombie
    int parent = 0;
    int group = 0;  // the process group
};
std::vector<ProcessInfo> runningProcesses();

// Spins `cond` every 50 ms until it holds or `timeoutSeconds` pass; answers cond().
bool waitUntil(const std::function<bool()>& cond, double timeoutSeconds);

// Runs a shell command; whether it succeeded.
bool shell(const std::string& command);

// Whether there is a display and each of the programs is on PATH (ImageMagick's
// "import" and "convert", "xdotool"): tests that photograph or drive the display
// skip without them.
bool hasDisplayAndPrograms(const std::vector<std::string>& programs);

// A picture decoded into 8-bit RGB.
struct Pixels {
    std::string path;  // the file it was read from
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool valid() const { return width > 0 && int(rgb.size()) == width * height * 3; }
    int channel(int x, int y, int c) const { return rgb[(size_t(y) * width + x) * 3 + c]; }
};

// Decodes a picture file (ImageMagick), with its passing files in `scratch`;
// invalid when a tool fails.
Pixels decodePicture(const std::string& path, const std::string& scratch);

// Photographs the display into tests/e2e/<name> of the build tree (kept there for
// a person to look at) and decodes it; invalid when a tool fails.
Pixels screenshot(const std::string& name, const std::string& scratch);

// A child process with its standard input and output on pipes; stderr goes to a file.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& stderrPath);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void writeLine(const std::string& line);
    // Every line read from the child's standard output so far.
    std::vector<std::string> lines() const;
    // Waits for a line after index `from` that contains `text`; answers it.
    std::optional<std::string> waitForLine(const std::string& text, double timeoutSeconds, size_t from = 0);
    // When the first line after `from` containing `text` was read (not when a
    // wait noticed it); absent while there is none.
    std::optional<std::chrono::steady_clock::time_point> lineTime(const std::string& text, size_t from = 0) const;
    bool running();
    int pid() const { return pid_; }
    // SIGTERM, then SIGKILL after `graceSeconds`; answers the wait status.
    int stop(double graceSeconds = 5);

private:
    void readLoop();
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool exited_ = false;
    int status_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<std::chrono::steady_clock::time_point> lineTimes_;  // one per line, as read
    std::thread reader_;
};

class Devsite {
public:
    // Starts the site on a free port, writing the client configuration and the record
    // into `scratch` (a fresh directory when empty).
    explicit Devsite(std::string scratch = "");
    ~Devsite();

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& pathAndQuery) const { return "http://" + host() + pathAndQuery; }
    const std::string& configPath() const { return configPath_; }
    const std::string& scratch() const { return scratch_; }

    // GET /__control/requests[?path=P]
    nlohmann::json requests(const std::string& path = "") const;
    // GET /__control/reports
    nlohmann::json reports() const;
    // POST /__control/<what> with the body; answers the status code (0 without answer).
    int control(const std::string& pathAndQuery, const std::string& body = "") const;

    // The first recorded request that matches, once it has arrived.
    std::optional<nlohmann::json> waitForRequest(const std::function<bool(const nlohmann::json&)>& match,
                                                 double timeoutSeconds) const;
    // ... of that path and exact query ("" matches any query).
    std::optional<nlohmann::json> waitForRequest(const std::string& path, const std::string& query,
                                                 double timeoutSeconds) const;

    // A header of a recorded request, case-insensitive; "" when missing.
    static std::string header(const nlohmann::json& request, const std::string& name);

    void stop();

private:
    std::string scratch_;
    std::string configPath_;
    int port_ = 0;
    std::unique_ptr<Process> process_;
};

struct ClientOptions {
    std::string configPath;
    std::string dataDir;                                   // fresh scratch when empty
    std::vector<std::pair<std::string, std::string>> env;  // added to the defaults
    // Merged over the configuration file (JSON merge patch), e.g. shorter timings.
    nlohmann::json configChanges = nullptr;
    double timeoutSeconds = 120;  // the client is killed after this, whatever happens
};

class Client {
public:
    explicit Client(ClientOptions options);
    ~Client();

    const std::string& dataDir() const { return dataDir_; }
    // Sends an automation command and waits for its answer (without the prefix).
    std::optional<std::string> command(const std::string& line, double timeoutSeconds = 10);
    // `state` parsed; null when the client did not answer.
    nlohmann::json state(double timeoutSeconds = 10);
    // Waits until the state satisfies `cond`.
    bool waitForState(const std::function<bool(const nlohmann::json&)>& cond, double timeoutSeconds);
    // An "automation: opened <url>" line, once printed; answers the url.
    std::optional<std::string> waitForOpenedURL(double timeoutSeconds);
    // Whether an "automation: loaded <url>" line (a finished load) was printed in time.
    bool waitForLoaded(const std::string& url, double timeoutSeconds);
    // The client's standard error so far (diagnostics for failed tests).
    std::string errorOutput() const;
    bool running() { return process_->running(); }
    // The client's own process (inside the time-limit wrapper).
    int pid() const;
    // The client and what it starts (its web processes) share this process group.
    int processGroup() const { return process_->pid(); }
    int stop();

private:
    std::string dataDir_;
    std::string stderrPath_;
    std::unique_ptr<Process> process_;
    std::mutex commandMutex_;
    size_t commandsSent_ = 0;
};

// The local site and the client started on it with the tutorial already shown,
// once the home tab shows the home page.
class HomeClientTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Loads the address in the selected tab's top page.
    void open(const std::string& address);
    // The script's result in the selected tab's top page; null without a page or answer.
    nlohmann::json eval(const std::string& script);

    Devsite site;
    std::unique_ptr<Client> client;
};

}  // namespace e2e
