// Launch to the home page's finished load: the kelva client against a bare WebKit
// window loading the same page from the local site. Prints both medians, their
// ratio and the peak resident memory of each (all processes of the run: the UI
// process and WebKit's helpers). Run it under a display: xvfb-run build/bench/launch_bench [RUNS]
#include <signal.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "tests/e2e/harness.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = 0;
    long peakKb = 0;
};

// Sum of VmHWM over every process whose process group is `group`.
long groupPeakKb(int group) {
    long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        int ppid = 0, pgrp = 0;
        rest >> state >> ppid >> pgrp;
        if (pgrp != group) continue;
        std::ifstream status(entry.path() / "status");
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) total += std::stol(line.substr(6));
    }
    return total;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<std::pair<std::string, std::string>> environment(const std::string& scratch) {
    std::filesystem::create_directories(scratch + "/cache");
    return {{"KELVA_TEST_AUTOMATION", "1"},
            {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
            {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
            {"GSETTINGS_BACKEND", "memory"},
            {"NO_AT_BRIDGE", "1"},
            {"XDG_CACHE_HOME", scratch + "/cache"},
            {"XDG_CONFIG_HOME", scratch + "/config"}};
}

Run runClient(const e2e::Devsite& site) {
    std::string dir = e2e::makeScratchDir("bench-client");
    std::ofstream(dir + "/defaults.json") << R"({"firstLaunched":"NO"})";
    auto start = Clock::now();
    e2e::Process client({std::string(KELVA_BINARY_DIR) + "/app/kelva", "--config", site.configPath(), "--data-dir", dir},
                        environment(dir), dir + "/stderr");
    // The home page has finished loading once its document has its title.
    Run run;
    size_t asked = 0;
    bool loaded = e2e::waitUntil([&] {
        client.writeLine("state");
        ++asked;
        auto lines = client.lines();
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->find("\"titles\":[\"") != std::string::npos && it->find("\"titles\":[\"\"") == std::string::npos)
                return true;
        return false;
    }, 60);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!loaded) std::fprintf(stderr, "client did not load the home page\n");
    run.peakKb = groupPeakKb(client.pid());
    client.stop();
    return run;
}

Run runBare(const e2e::Devsite& site) {
    std::string dir = e2e::makeScratchDir("bench-bare");
    auto start = Clock::now();
    e2e::Process bare({std::string(KELVA_BINARY_DIR) + "/bench/bare_webkit", site.url("/?from=1")}, environment(dir),
                      dir + "/stderr");
    Run run;
    if (!bare.waitForLine("finished", 60)) std::fprintf(stderr, "bare window did not finish\n");
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakKb = groupPeakKb(bare.pid());
    bare.stop();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    e2e::Devsite site;
    std::vector<double> clientTimes, bareTimes;
    long clientPeak = 0, barePeak = 0;
    for (int i = 0; i < runs; ++i) {
        Run b = runBare(site);
        Run c = runClient(site);
        bareTimes.push_back(b.seconds);
        clientTimes.push_back(c.seconds);
        barePeak = std::max(barePeak, b.peakKb);
        clientPeak = std::max(clientPeak, c.peakKb);
    }
    double mc = median(clientTimes), mb = median(bareTimes);
    std::printf("runs: %d\n", runs);
    std::printf("kelva launch to home page loaded: median %.3f s, peak RSS %.1f MB\n", mc, clientPeak / 1024.0);
    std::printf("bare WebKit window loaded:        median %.3f s, peak RSS %.1f MB\n", mb, barePeak / 1024.0);
    std::printf("ratio %.2f, RSS difference %.1f MB\n", mc / mb, (clientPeak - barePeak) / 1024.0);
    return 0;
}
