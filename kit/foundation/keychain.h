#pragma once
// Generic password items through the Secret Service. Every call is bounded in
// time (two seconds unless set otherwise, and a moment's grace): no service, a
// locked collection or a refused prompt answers absent/false. After one call has
// gone unanswered, the later calls of the run answer so at once, without asking.
// A session bus is never started.
// Any thread may call. Items belong to the data directory (kit::Paths::dataDir())
// of the moment: each data directory has its own.
#include <optional>
#include <string>

namespace kit::Keychain {
std::optional<std::string> read(const std::string& service, const std::string& account);
bool write(const std::string& service, const std::string& account, const std::string& value);
// True when no such item is left (also when there was none).
bool remove(const std::string& service, const std::string& account);
// Sets up, on the calling thread, the classes the calls here first set up, so
// that a call on another thread later initialises none of them while this
// thread registers types (GLib's type system can deadlock then). Call it on the
// main thread before handing keychain work to another thread.
void prepareForThreads();
// How long a call waits for the Secret Service (2 s unless set).
void setTimeLimit(double seconds);
}  // namespace kit::Keychain
