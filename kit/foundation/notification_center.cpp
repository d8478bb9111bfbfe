/*
 * Keeps a process-wide list of registrations under one mutex. post copies the matching ones, then
 * calls each handler with the lock released. Registrations are shared pointers, so a copy outlives
 * removal from the list. The active flag lets removeObserver stop handlers that a running post has
 * not yet reached.
 */
#include "kit/foundation/notification_center.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace kit {
namespace {

struct Registration {
    const void* observer;
    std::string name;
    NotificationCenter::Handler handler;
    bool active = true;
};

std::mutex registrationsMutex;
std::vector<std::shared_ptr<Registration>> registrations;

}  // namespace

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
    std::lock_guard lock(registrationsMutex);
    registrations.push_back(std::make_shared<Registration>(Registration{observer, name, std::move(handler)}));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(registrationsMutex);
    for (auto& r : registrations)
        if (r->observer == observer) r->active = false;  // also stops a post under way
    std::erase_if(registrations, [&](const auto& r) { return r->observer == observer; });
}

void NotificationCenter::post(const std::string& name, const void* sender,
                              const std::map<std::string, std::string>& userInfo) {
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(registrationsMutex);
        // Handlers are matched in the order they were added. An observer added by a handler during
        // this post is not called until the next post.
        for (auto& r : registrations)
            if (r->name == name) matching.push_back(r);
    }
    // Handlers run unlocked: they may add or remove observers.
    Notification notification{name, sender, userInfo};
    for (auto& r : matching) {
        bool active;
        {
            std::lock_guard lock(registrationsMutex);
            // Read under the lock just before each call, so a handler that removes a later
            // observer keeps that observer's handler from running.
            active = r->active;
        }
        if (active) r->handler(notification);
    }
}

int NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(registrationsMutex);
    // Counts registrations, so one observer added twice for a name counts as 2.
    return static_cast<int>(
        std::count_if(registrations.begin(), registrations.end(), [&](const auto& r) { return r->name == name; }));
}

}  // namespace kit
