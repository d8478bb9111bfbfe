#pragma once
// A small control channel for the end-to-end tests, on only when the environment
// holds KELVA_TEST_AUTOMATION: commands on standard input, one answer line each on
// standard output ("automation: ..."); addresses the client asks the system to open
// are printed instead of opened. The commands are listed in tests/support/harness.h.
#include <string>

namespace TestAutomation {
bool requested();
// Call once, on the main thread, before the application's delegate starts (main.cpp
// does so where it makes the delegate), so that the first address the client
// opens is already caught. Commands run on the main queue, once the main loop runs.
void start();
// One command; answers the text after "automation: ".
std::string perform(const std::string& command);
}  // namespace TestAutomation
