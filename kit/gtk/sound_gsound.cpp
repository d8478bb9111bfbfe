// System sounds through the desktop's sound server (GSound over libcanberra).
#include <gsound.h>

#include "kit/foundation/log.h"
#include "kit/gtk/desktop_services.h"
#include "kit/ui/system_sound.h"

namespace kit::gtk {
namespace {

class GSoundPlayer : public SoundPlayer {
public:
    explicit GSoundPlayer(GSoundContext* context) : context_(context) {}
    ~GSoundPlayer() override { g_object_unref(context_); }

    void play(const std::string& path) override {
        GError* error = nullptr;
        if (!gsound_context_play_simple(context_, nullptr, &error, GSOUND_ATTR_MEDIA_FILENAME, path.c_str(),
                                        nullptr)) {
            log("sound: cannot play %@: %@", path, error ? error->message : "unknown error");
            g_clear_error(&error);
        }
    }

private:
    GSoundContext* context_;
};

}  // namespace

void installGSoundPlayer() {
    GError* error = nullptr;
    GSoundContext* context = gsound_context_new(nullptr, &error);
    if (!context) {
        log("sound: no sound server (%@); sounds stay silent", error ? error->message : "unknown error");
        g_clear_error(&error);
        return;
    }
    SystemSound::setPlayer(std::make_shared<GSoundPlayer>(context));
}

}  // namespace kit::gtk
