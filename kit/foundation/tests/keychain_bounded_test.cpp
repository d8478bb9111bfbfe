// Keychain calls answer quickly when the Secret Service is missing or never answers.
// Each test sets up its own bus environment, so run them one per process (as CTest does).
#include "kit/foundation/keychain.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

using namespace kit;

namespace {

double secondsFor(const std::function<void()>& fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void expectNothingStoredQuickly(double limit) {
    std::optional<std::string> value = "unset";
    bool written = true, removed = true;
    double elapsed = secondsFor([&] {
        value = Keychain::read("com.kelva.kelva", "user");
        written = Keychain::write("com.kelva.kelva", "user", "X");
        removed = Keychain::remove("com.kelva.kelva", "user");
    });
    EXPECT_EQ(value, std::nullopt);
    EXPECT_FALSE(written);
    EXPECT_FALSE(removed);
    EXPECT_LT(elapsed, limit);
}

}  // namespace

TEST(KeychainWithoutService, NoSessionBusAndNoneStarted) {
    gchar* runtime = g_dir_make_tmp("kelva-run-XXXXXX", nullptr);
    g_setenv("XDG_RUNTIME_DIR", runtime, TRUE);
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_setenv("DISPLAY", ":99", TRUE);  // a display must not lead to an autolaunched bus
    expectNothingStoredQuickly(1.0);
    std::filesystem::remove(runtime);
    g_free(runtime);
}

TEST(KeychainWithoutService, DeadBusAddress) {
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelva-bus", TRUE);
    expectNothingStoredQuickly(1.0);
}

// A private bus where "org.freedesktop.secrets" is owned by a peer that takes
// every call and never answers, like a keyring waiting on an unlock prompt. The
// first call waits out its limit; after that the service is not asked again in
// the run, so the next calls answer at once (a launch makes three in a row).
TEST(KeychainWithoutService, ServiceThatNeverAnswersHoldsOnlyTheFirstCall) {
    static std::atomic<int> callsReceived{0};
    GError* error = nullptr;
    GSubprocess* bus = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "dbus-daemon", "--session", "--nofork",
                                        "--print-address=1", nullptr);
    ASSERT_NE(bus, nullptr) << (error ? error->message : "");
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(bus));
    gchar* address = g_data_input_stream_read_line(out, nullptr, nullptr, &error);
    ASSERT_NE(address, nullptr);

    GDBusConnection* silent =
        g_dbus_connection_new_for_address_sync(address,
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    ASSERT_NE(silent, nullptr) << (error ? error->message : "");
    GVariant* reply = g_dbus_connection_call_sync(
        silent, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    ASSERT_NE(reply, nullptr) << (error ? error->message : "");
    g_variant_unref(reply);
    g_dbus_connection_add_filter(
        silent,
        [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
            if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                ++callsReceived;
                g_object_unref(message);  // swallowed: no answer ever
                return nullptr;
            }
            return message;
        },
        nullptr, nullptr);

    g_setenv("DBUS_SESSION_BUS_ADDRESS", address, TRUE);
    Keychain::setTimeLimit(0.5);
    std::optional<std::string> value = "unset";
    double first = secondsFor([&] { value = Keychain::read("com.kelva.kelva", "user"); });
    EXPECT_EQ(value, std::nullopt);
    EXPECT_LT(first, 2.0);  // its limit and half a second's grace
    const int asked = callsReceived.load();
    EXPECT_GT(asked, 0);
    expectNothingStoredQuickly(0.5);  // all three within one call's limit
    EXPECT_EQ(callsReceived.load(), asked);

    g_object_unref(silent);
    g_subprocess_force_exit(bus);
    g_subprocess_wait(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_object_unref(out);
    g_free(address);
}
