// System sounds through the desktop's sound server (GSound over libcanberra).
// The library is opened on the first sound, not at start: most runs play none,
// and GSound with libcanberra and its decoders costs start-up time and memory.
#include <dlfcn.h>
#include <gsound.h>

#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"
#include "kit/gtk/desktop_services.h"
#include "kit/ui/system_sound.h"

namespace kit::gtk {
namespace {

// The few GSound entry points used, from the library opened at run time.
struct GSoundLibrary {
    GSoundContext* (*contextNew)(GCancellable*, GError**) = nullptr;
    gboolean (*playSimple)(GSoundContext*, GCancellable*, GError**, ...) = nullptr;

    // Opened once and kept; null when the library or one of its functions is missing.
    static const GSoundLibrary* get() {
        static const GSoundLibrary* library = []() -> const GSoundLibrary* {
            void* handle = dlopen("libgsound.so.0", RTLD_LAZY | RTLD_LOCAL);
            if (!handle) {
                log("sound: cannot open GSound (%@); sounds stay silent", dlerror());
                return nullptr;
            }
            static GSoundLibrary found;
            found.contextNew = reinterpret_cast<decltype(found.contextNew)>(dlsym(handle, "gsound_context_new"));
            found.playSimple =
                reinterpret_cast<decltype(found.playSimple)>(dlsym(handle, "gsound_context_play_simple"));
            if (!found.contextNew || !found.playSimple) {
                log("sound: GSound lacks its functions; sounds stay silent");
                return nullptr;
            }
            return &found;
        }();
        return library;
    }
};

class GSoundPlayer : public SoundPlayer {
public:
    void play(const std::string& path) override {
        if (!ready()) return;
        GError* raw = nullptr;
        if (!library_->playSimple(context_.get(), nullptr, &raw, GSOUND_ATTR_MEDIA_FILENAME, path.c_str(),
                                  static_cast<const char*>(nullptr))) {
            GErrorOwner error(raw);
            log("sound: cannot play %@: %@", path, error ? error->message : "unknown error");
        }
    }

private:
    // The library and the sound server's context, on the first sound; one try.
    bool ready() {
        if (tried_) return context_ != nullptr;
        tried_ = true;
        library_ = GSoundLibrary::get();
        if (!library_) return false;
        GError* raw = nullptr;
        context_.reset(library_->contextNew(nullptr, &raw));
        GErrorOwner error(raw);
        if (!context_) log("sound: no sound server (%@); sounds stay silent", error ? error->message : "unknown error");
        return context_ != nullptr;
    }

    bool tried_ = false;
    const GSoundLibrary* library_ = nullptr;
    GObjectOwner<GSoundContext> context_;
};

}  // namespace

void installGSoundPlayer() { SystemSound::setPlayer(std::make_shared<GSoundPlayer>()); }

}  // namespace kit::gtk
