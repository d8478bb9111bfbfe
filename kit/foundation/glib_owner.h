#pragma once
// Owners for GLib values at the edge of kit/: a unique_ptr that releases with
// the right GLib call, so no path forgets (or doubles) an unref or a free.
// For kit/ sources only; the client never sees GLib.
#include <glib-object.h>
#include <glib.h>
#include <memory>
#include <string>

namespace kit {

// Calls `release` on the held pointer.
template <auto release>
struct GReleaser {
    template <class T>
    void operator()(T* value) const {
        release(value);
    }
};

// Any GLib value with its own release function: GOwned<GUri, g_uri_unref>.
template <class T, auto release>
using GOwned = std::unique_ptr<T, GReleaser<release>>;

// A GObject (or subclass) held by one reference.
template <class T>
using GObjectOwner = std::unique_ptr<T, GReleaser<g_object_unref>>;

// A string allocated by GLib.
using GCharOwner = std::unique_ptr<char, GReleaser<g_free>>;

using GErrorOwner = std::unique_ptr<GError, GReleaser<g_error_free>>;

// Takes a reference of its own (for objects borrowed from a signal or getter
// that must outlive a callback which may drop the last other reference).
template <class T>
GObjectOwner<T> retain(T* object) {
    return GObjectOwner<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// The text of a GLib string, empty for null.
inline std::string textOf(const GCharOwner& text) { return text ? std::string(text.get()) : std::string(); }

}  // namespace kit
