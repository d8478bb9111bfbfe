// System sounds through the desktop's sound server (GSound over libcanberra).
#include <gsound.h>

#include "kit/foundation/glib_owner.h"
#include "kit/foundation/log.h"
#include "kit/gtk/desktop_services.h"
#include "kit/ui/system_sound.h"

namespace kit::gtk {
namespace {

class GSoundPlayer : public SoundPlayer {
public:
    explicit GSoundPlayer(GObjectOwner<GSoundContext> context) : context_(std::move(context)) {}

    void play(const std::string& path) override {
        GError* raw = nullptr;
        if (!gsound_context_play_simple(context_.get(), nullptr, &raw, GSOUND_ATTR_MEDIA_FILENAME, path.c_str(),
                                        nullptr)) {
            GErrorOwner error(raw);
            log("sound: cannot play %@: %@", path, error ? error->message : "unknown error");
        }
    }

private:
    GObjectOwner<GSoundContext> context_;
};

}  // namespace

void installGSoundPlayer() {
    GError* raw = nullptr;
    GObjectOwner<GSoundContext> context(gsound_context_new(nullptr, &raw));
    GErrorOwner error(raw);
    if (!context) {
        log("sound: no sound server (%@); sounds stay silent", error ? error->message : "unknown error");
        return;
    }
    SystemSound::setPlayer(std::make_shared<GSoundPlayer>(std::move(context)));
}

}  // namespace kit::gtk
