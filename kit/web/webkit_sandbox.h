#pragma once
// WebKit's sandbox runs every web process inside bubblewrap's namespaces. Where
// bubblewrap cannot make them (a container, user namespaces switched off, no
// bubblewrap at all) WebKit cannot start a single page, so there the sandbox goes
// and the log says why.
#include <string>

namespace kit::webkit {

// Whether `bubblewrap` (a program name looked up in PATH, or a path) starts a
// program inside the namespaces the sandbox asks for; why not in `reason`.
bool bubblewrapStarts(const std::string& bubblewrap, std::string& reason);

// At launch, while the process has one thread: asks bubblewrap in the background,
// so the launch does not wait for its namespaces to be made and undone.
void startSandboxCheck();

// Before the first web process: keeps the sandbox where bubblewrap starts, else
// turns it off for this process. Takes the answer of the check started at
// launch, or asks bubblewrap now. A sandbox already turned off stays off.
void keepSandboxWherePossible();

// keepSandboxWherePossible, the first time only.
void settleSandboxBeforeFirstProcess();

}  // namespace kit::webkit
