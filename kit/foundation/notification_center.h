#pragma once
// Process-wide notification centre (main thread).
#include <functional>
#include <map>
#include <string>

namespace kit {

struct Notification {
    std::string name;
    const void* sender = nullptr;
    std::map<std::string, std::string> userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    static NotificationCenter& defaultCenter();

    // Every call adds one more registration, even for the same observer and name.
    void addObserver(const void* observer, const std::string& name, Handler handler);
    // Removes every registration of the observer.
    void removeObserver(const void* observer);
    void post(const std::string& name, const void* sender = nullptr,
              const std::map<std::string, std::string>& userInfo = {});
    // Number of registrations for a name (diagnostics and tests).
    int observerCount(const std::string& name) const;
};

}  // namespace kit
