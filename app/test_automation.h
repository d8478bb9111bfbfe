#pragma once
// A small control channel for the end-to-end tests, on only when the environment
// holds KELVA_TEST_AUTOMATION: commands on standard input, one answer line each on
// standard output ("automation: ..."); addresses the client asks the system to open
// are printed instead of opened. The commands are listed in tests/e2e/harness.h.
#include <string>

namespace TestAutomation {
bool requested();
// Call once the application's delegate is installed (main thread).
void start();
// One command; answers the text after "automation: ".
std::string perform(const std::string& command);
}  // namespace TestAutomation
