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

// Before the first web view: keeps the sandbox where bubblewrap starts, else
// turns it off for this process. A sandbox already turned off stays off.
void keepSandboxWherePossible();

}  // namespace kit::webkit
