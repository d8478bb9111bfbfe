// Launch to the home page's finished load: the kelva client against a bare WebKit
// window loading the same page from the local site. Both clocks run from the fork
// to the moment the engine's own load-finished line is read (the client prints it
// in automation mode, the bare window prints "finished"), not to when a wait loop
// happens to look.
//
// Two comparisons, measured in the same rounds:
//  - the bare window as a user runs it, with GTK's default renderer (GL, or what
//    GSK_RENDERER in the environment says);
//  - the bare window set up as the client sets itself up on this machine: its
//    renderer, and GL left off where the client leaves it off (both read from
//    the client's own log), which leaves only the client's own overhead.
// Further kelva executables given on the command line (an older build installed
// somewhere, say) run in the same rounds, so before and after share the load.
//
// Every launch but the first of each is a later launch, as a user's are: each
// program keeps one folder for its data, caches and settings over all its runs
// (the client's data folder with its keyring entries, WebKit's stores), and an
// uncounted first launch fills it.
//
// Memory, over every process of the run's process group (the UI process and
// WebKit's web and network processes), summed the same way for both:
//  - peak PSS: the largest sum of Pss (smaps_rollup) seen while sampling every
//    20 ms; shared pages are split between the processes that map them, so
//    WebKit's libraries count once;
//  - sum of VmHWM: each living process's own peak resident size at the end,
//    counting shared pages once per process.
// Run it under a display:
//   bash scripts/test-session build/bench/launch_bench [RUNS] [OTHER_KELVA...]
#include <signal.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    long peakPssKb = 0;
    long hwmKb = 0;
    std::map<std::string, std::pair<int, long>> processes;  // command name -> count, PSS kB at the end
};

// The processes of a group: pid and command name.
std::vector<std::pair<std::string, std::string>> groupProcesses(int group) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& process : e2e::runningProcesses())
        if (process.group == group && process.state != 'Z')
            found.emplace_back(std::to_string(process.pid), process.name);
    return found;
}

// A "Key:  123 kB" field of a /proc file; 0 when missing.
long fieldKb(const std::string& path, const std::string& key) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return 0;
}

// Samples the group's PSS sum until stopped; keeps the largest.
class PssSampler {
public:
    explicit PssSampler(int group)
        : thread_([this, group] {
              while (!stop_) {
                  long total = 0;
                  for (const auto& [pid, name] : groupProcesses(group))
                      total += fieldKb("/proc/" + pid + "/smaps_rollup", "Pss:");
                  peak_ = std::max(peak_.load(), total);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    long stop() {
        stop_ = true;
        thread_.join();
        return peak_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> peak_{0};
    std::thread thread_;
};

// Ends a run: the time the awaited line was read, the last memory figures, then
// the process and its web processes go.
void finish(Run& run, e2e::Process& process, PssSampler& sampler, Clock::time_point start, const std::string& line) {
    auto end = process.lineTime(line).value_or(Clock::now());
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.peakPssKb = sampler.stop();
    for (const auto& [pid, name] : groupProcesses(process.pid())) {
        run.hwmKb += fieldKb("/proc/" + pid + "/status", "VmHWM:");
        auto& [count, pss] = run.processes[name];
        ++count;
        pss += fieldKb("/proc/" + pid + "/smaps_rollup", "Pss:");
    }
    process.stop();
    // Every process of the group gone (5 s at most), so that the next launch does
    // not share the machine with this one's web processes exiting.
    e2e::waitUntil([group = process.pid()] { return groupProcesses(group).empty(); }, 5);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// WebKit's sandbox is off for all unless LAUNCH_BENCH_SANDBOX=1 asks to keep it
// (then pages start inside bubblewrap, as users' do wherever it works).
std::vector<std::pair<std::string, std::string>> environment(const std::string& scratch) {
    std::filesystem::create_directories(scratch + "/cache");
    std::filesystem::create_directories(scratch + "/data");
    std::vector<std::pair<std::string, std::string>> env{{"KELVA_TEST_AUTOMATION", "1"},
                                                         {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
                                                         {"GSETTINGS_BACKEND", "memory"},
                                                         {"NO_AT_BRIDGE", "1"},
                                                         {"XDG_CACHE_HOME", scratch + "/cache"},
                                                         {"XDG_DATA_HOME", scratch + "/data"},
                                                         {"XDG_CONFIG_HOME", scratch + "/config"}};
    const char* sandbox = std::getenv("LAUNCH_BENCH_SANDBOX");
    if (!sandbox || std::string(sandbox) != "1") env.emplace_back("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1");
    return env;
}

// One launch of a kelva executable on its folder `dir` (the tutorial already
// seen); `log` receives its standard error output.
Run runClient(const e2e::Devsite& site, const std::string& binary, const std::string& dir,
              std::string* log = nullptr) {
    if (!std::filesystem::exists(dir + "/defaults.json"))
        std::ofstream(dir + "/defaults.json") << R"({"firstLaunched":"NO"})";
    auto start = Clock::now();
    e2e::Process client({binary, "--config", site.configPath(), "--data-dir", dir}, environment(dir),
                        dir + "/stderr");
    PssSampler sampler(client.pid());
    Run run;
    const std::string loaded = "automation: loaded " + site.url("/?from=1");
    if (!client.waitForLine(loaded, 60)) std::fprintf(stderr, "%s did not load the home page\n", binary.c_str());
    finish(run, client, sampler, start, loaded);
    if (log) {
        std::ostringstream text;
        text << std::ifstream(dir + "/stderr").rdbuf();
        *log = text.str();
    }
    return run;
}

// The bare window on its folder `dir`; `renderer` (when not empty) is put in
// GSK_RENDERER, and `glOff` turns GDK's GL off as the client does.
Run runBare(const e2e::Devsite& site, const std::string& dir, const std::string& renderer, bool glOff = false) {
    auto env = environment(dir);
    if (!renderer.empty()) env.emplace_back("GSK_RENDERER", renderer);
    if (glOff) {  // the switch's name before GTK 4.16, and after
        env.emplace_back("GDK_DEBUG", "gl-disable");
        env.emplace_back("GDK_DISABLE", "gl");
    }
    auto start = Clock::now();
    e2e::Process bare({std::string(KELVA_BINARY_DIR) + "/bench/bare_webkit", site.url("/?from=1")}, env,
                      dir + "/stderr");
    PssSampler sampler(bare.pid());
    Run run;
    if (!bare.waitForLine("finished", 60)) std::fprintf(stderr, "bare window did not finish\n");
    finish(run, bare, sampler, start, "finished");
    return run;
}

// The renderer the client chose, as its log says ("drawing with the cairo
// renderer"); empty when it left GTK's own choice.
std::string rendererFromLog(const std::string& log) {
    const std::string before = "drawing with the ", after = " renderer";
    auto at = log.find(before);
    if (at == std::string::npos) return {};
    at += before.size();
    auto end = log.find(after, at);
    return end == std::string::npos ? std::string() : log.substr(at, end - at);
}

double medianOf(const std::vector<Run>& runs, double Run::*field) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(run.*field);
    return median(values);
}

// The launch ratio round by round: a subject's run over the other's run of the
// same round, which shared the machine's state at that moment. Gives the median
// and the quartiles, so a load that drifts over the whole run moves it less than
// the ratio of the two medians.
struct RoundRatios {
    double median, lower, upper;
};

RoundRatios roundRatios(const std::vector<Run>& subject, const std::vector<Run>& base) {
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(subject.size(), base.size()); ++i)
        ratios.push_back(subject[i].seconds / base[i].seconds);
    std::sort(ratios.begin(), ratios.end());
    if (ratios.empty()) return {0, 0, 0};
    auto at = [&](double q) { return ratios[static_cast<size_t>(q * static_cast<double>(ratios.size() - 1) + 0.5)]; };
    return {median(ratios), at(0.25), at(0.75)};
}

double medianKb(const std::vector<Run>& runs, long Run::*field) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(static_cast<double>(run.*field));
    return median(values);
}

void report(const char* label, const std::vector<Run>& runs) {
    std::printf("%s:\n  median %.3f s, peak PSS %.1f MB (max %.1f), sum of VmHWM %.1f MB; last run's processes, PSS at "
                "the end:",
                label, medianOf(runs, &Run::seconds), medianKb(runs, &Run::peakPssKb) / 1024,
                std::max_element(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.peakPssKb < b.peakPssKb; })
                        ->peakPssKb /
                    1024.0,
                medianKb(runs, &Run::hwmKb) / 1024);
    for (const auto& [name, figures] : runs.back().processes)
        std::printf(" %s x%d %.1f MB", name.c_str(), figures.first, figures.second / 1024.0);
    std::printf("\n");
}

struct Subject {
    std::string label;
    std::function<Run()> launch;
    std::vector<Run> runs;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    e2e::Devsite site;
    const std::string kelva = std::string(KELVA_BINARY_DIR) + "/app/kelva";

    // The client's first launch says which renderer it picks here.
    const std::string kelvaDir = e2e::makeScratchDir("bench-client");
    std::string log;
    runClient(site, kelva, kelvaDir, &log);
    const std::string renderer = rendererFromLog(log);
    const bool glOff = log.find("GL stays off") != std::string::npos;
    const char* userRenderer = std::getenv("GSK_RENDERER");

    std::vector<Subject> subjects;
    subjects.push_back({"kelva", [&] { return runClient(site, kelva, kelvaDir); }, {}});
    for (int i = 2; i < argc; ++i) {
        std::string other = argv[i], dir = e2e::makeScratchDir("bench-client");
        subjects.push_back({other, [&site, other, dir] { return runClient(site, other, dir); }, {}});
    }
    const std::string bareDir = e2e::makeScratchDir("bench-bare"), bareSameDir = e2e::makeScratchDir("bench-bare");
    subjects.push_back({"bare, default renderer", [&] { return runBare(site, bareDir, ""); }, {}});
    subjects.push_back(
        {"bare, client's renderer and GL", [&] { return runBare(site, bareSameDir, renderer, glOff); }, {}});
    // The first launch of each of the others, not counted either: caches and
    // fonts are warm for all, and every folder has seen a launch.
    for (size_t i = 1; i < subjects.size(); ++i) subjects[i].launch();

    // Round robin, each round starting one further on, so that a busy moment of
    // the machine falls on all of them alike.
    for (int round = 0; round < runs; ++round)
        for (size_t i = 0; i < subjects.size(); ++i) {
            auto& subject = subjects[(i + static_cast<size_t>(round)) % subjects.size()];
            subject.runs.push_back(subject.launch());
        }

    std::printf("runs: %d (figures are medians over the runs); default renderer: %s; client's renderer: %s%s\n", runs,
                userRenderer && *userRenderer ? userRenderer : "GTK's own choice",
                renderer.empty() ? "GTK's own choice (the same)" : renderer.c_str(), glOff ? ", GL off" : "");
    for (const auto& subject : subjects) report(subject.label.c_str(), subject.runs);
    const auto& bareDefault = subjects[subjects.size() - 2].runs;
    const auto& bareSame = subjects.back().runs;
    for (size_t i = 0; i + 2 < subjects.size(); ++i) {
        const auto& client = subjects[i].runs;
        for (const auto& [name, bare] :
             {std::pair{"default renderer", &bareDefault}, {"client's renderer and GL", &bareSame}}) {
            auto rounds = roundRatios(client, *bare);
            std::printf("%s against the bare window (%s): ratio %.2f (round by round: median %.2f, middle half "
                        "%.2f to %.2f), peak PSS difference %.1f MB, VmHWM sum difference %.1f MB\n",
                        subjects[i].label.c_str(), name,
                        medianOf(client, &Run::seconds) / medianOf(*bare, &Run::seconds), rounds.median, rounds.lower,
                        rounds.upper, (medianKb(client, &Run::peakPssKb) - medianKb(*bare, &Run::peakPssKb)) / 1024,
                        (medianKb(client, &Run::hwmKb) - medianKb(*bare, &Run::hwmKb)) / 1024);
        }
    }
    return 0;
}
