#pragma once
// The push-notification client: set up on every launch from the configuration
// ("push.appKey", "push.channel", "push.production", "push.endpoint"). It asks the
// application to register for remote notifications and posts the device token and
// each arriving notification to the push endpoint; it answers nothing back.
#include <cstdint>
#include <string>
#include <vector>
#include "kit/ui/application.h"

namespace kit {

struct PushConfiguration {
    std::string appKey;
    std::string channel;
    bool production = false;
    std::string endpoint;
    static PushConfiguration fromConfig();
};

namespace PushClient {
void registerForRemoteNotificationTypes(unsigned types);
// Reads the configuration; a launch started by a notification hands it over.
void setupWithOption(const LaunchOptions& options);
bool isSetUp();
const PushConfiguration& configuration();
// Posted in the background; the answer is only logged.
void registerDeviceToken(const std::vector<std::uint8_t>& token);
void handleRemoteNotification(const NotificationPayload& payload);
// The form bodies posted to the endpoint.
std::string tokenBody(const std::vector<std::uint8_t>& token);
std::string notificationBody(const NotificationPayload& payload);
void resetForTesting();
}  // namespace PushClient

}  // namespace kit
