#include "kit/foundation/keychain.h"

#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"

#include <glib.h>
#include <libsecret/secret.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

namespace kit::Keychain {
namespace {

// No call may wait longer than this for the Secret Service (a locked keyring
// would otherwise wait on an unlock prompt forever).
std::atomic<gint64> timeLimitUs{2 * G_USEC_PER_SEC};
// After cancelling, how long we still wait for libsecret to call back.
constexpr gint64 kCancelGraceUs = G_USEC_PER_SEC / 2;
// Set once a call has gone unanswered. A hung service, or an unlock prompt
// nobody answers, would hold every later call for the whole limit again (a
// launch makes several in a row), so the rest of the run goes on without it.
std::atomic<bool> unanswered{false};

std::mutex keychainMutex;

std::string dataDirectory() { return Paths::dataDir(); }

const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema schema{};
        schema.name = "com.kelva.Keychain";
        schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // Each data directory is a client of its own: its items are its own.
        schema.attributes[2] = {"data-dir", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &s;
}

// True when the session bus can be reached without starting one: GLib would
// otherwise "autolaunch" a bus (and a keyring waiting on a prompt) on X displays.
bool sessionBusReachable() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return !g_str_has_prefix(address, "autolaunch:") && !g_str_has_prefix(address, "disabled:");
    std::error_code ec;
    auto socket = std::filesystem::path(g_get_user_runtime_dir()) / "bus";
    return std::filesystem::is_socket(socket, ec);
}

// Whether a call goes to the Secret Service at all.
bool mayAsk() { return !unanswered && sessionBusReachable(); }

struct Pending {
    GObjectOwner<GAsyncResult> result;
};

using Starter = void (*)(const std::string& service, const std::string& account, const std::string* value,
                         GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data);

// Runs one asynchronous libsecret call on a private main context, bounded in time.
// Answers the result, or null when the call did not finish in time.
std::shared_ptr<Pending> runBounded(Starter start, const std::string& service, const std::string& account,
                                    const std::string* value) {
    auto pending = std::make_shared<Pending>();
    GOwned<GMainContext, g_main_context_unref> context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    GObjectOwner<GCancellable> cancellable(g_cancellable_new());
    GOwned<GSource, g_source_unref> tick(g_timeout_source_new(50));
    g_source_set_callback(
        tick.get(), [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick.get(), context.get());

    start(
        service, account, value, cancellable.get(),
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Pending>> holder(static_cast<std::shared_ptr<Pending>*>(data));
            (*holder)->result = retain(result);
        },
        new std::shared_ptr<Pending>(pending));

    gint64 deadline = g_get_monotonic_time() + timeLimitUs.load();
    bool cancelled = false;
    while (!pending->result) {
        gint64 now = g_get_monotonic_time();
        if (!cancelled && now >= deadline) {
            g_cancellable_cancel(cancellable.get());
            cancelled = true;
            deadline = now + kCancelGraceUs;
        } else if (cancelled && now >= deadline) {
            break;
        }
        g_main_context_iteration(context.get(), TRUE);
    }
    bool finished = pending->result != nullptr;
    g_source_destroy(tick.get());
    g_main_context_pop_thread_default(context.get());
    // An abandoned call still refers to its context: leave that one alive.
    if (!finished) (void)context.release();
    if (cancelled) {
        unanswered = true;
        log("kelva: keychain: the Secret Service did not answer in time; not asked again in this run");
    }
    return finished ? pending : nullptr;
}

void reportError(const char* what, GError* raw) {
    GErrorOwner error(raw);
    if (!error) return;
    if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        log("kelva: keychain: %@ failed: %@", what, error->message);
}

}  // namespace

void prepareForThreads() {
    for (GType type : {G_TYPE_DBUS_CONNECTION, SECRET_TYPE_SERVICE, SECRET_TYPE_COLLECTION, SECRET_TYPE_ITEM})
        g_type_class_unref(g_type_class_ref(type));
}

void setTimeLimit(double seconds) { timeLimitUs = static_cast<gint64>(seconds * G_USEC_PER_SEC); }

std::optional<std::string> read(const std::string& service, const std::string& account) {
    std::lock_guard lock(keychainMutex);
    if (!mayAsk()) return std::nullopt;
    auto pending = runBounded(
        [](const std::string& s, const std::string& a, const std::string*, GCancellable* c, GAsyncReadyCallback cb,
           gpointer data) {
            secret_password_lookup(schema(), c, cb, data, "service", s.c_str(), "account", a.c_str(), "data-dir",
                                   dataDirectory().c_str(), nullptr);
        },
        service, account, nullptr);
    if (!pending) return std::nullopt;
    GError* error = nullptr;
    GOwned<gchar, secret_password_free> secret(secret_password_lookup_finish(pending->result.get(), &error));
    reportError("read", error);
    if (!secret) return std::nullopt;
    return std::string(secret.get());
}

bool write(const std::string& service, const std::string& account, const std::string& value) {
    std::lock_guard lock(keychainMutex);
    if (!mayAsk()) return false;
    auto pending = runBounded(
        [](const std::string& s, const std::string& a, const std::string* v, GCancellable* c, GAsyncReadyCallback cb,
           gpointer data) {
            std::string label = s + " (" + a + ", " + dataDirectory() + ")";
            secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v->c_str(), c, cb, data,
                                  "service", s.c_str(), "account", a.c_str(), "data-dir", dataDirectory().c_str(),
                                  nullptr);
        },
        service, account, &value);
    if (!pending) return false;
    GError* error = nullptr;
    bool stored = secret_password_store_finish(pending->result.get(), &error);
    reportError("write", error);
    return stored;
}

bool remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(keychainMutex);
    if (!mayAsk()) return false;
    auto pending = runBounded(
        [](const std::string& s, const std::string& a, const std::string*, GCancellable* c, GAsyncReadyCallback cb,
           gpointer data) {
            secret_password_clear(schema(), c, cb, data, "service", s.c_str(), "account", a.c_str(), "data-dir",
                                  dataDirectory().c_str(), nullptr);
        },
        service, account, nullptr);
    if (!pending) return false;
    GError* error = nullptr;
    secret_password_clear_finish(pending->result.get(), &error);  // false with no error: there was no item
    bool failed = error != nullptr;
    reportError("remove", error);
    return !failed;
}

}  // namespace kit::Keychain
