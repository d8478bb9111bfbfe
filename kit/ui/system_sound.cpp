/*
 * Maps sound ids to file paths in one static registry and hands each path to the installed player,
 * which is a silent recording player until setPlayer replaces it. Ids below 4096 stand for
 * numbered resource sounds; create gives out ids from 4096 up, in rising order.
 */
#include "kit/ui/system_sound.h"

#include <filesystem>
#include <map>

#include "kit/foundation/paths.h"

namespace kit::SystemSound {
namespace {

// Registered sounds are numbered above the system's own.
constexpr SystemSoundID kFirstRegistered = 4096;

struct Registry {
    std::map<SystemSoundID, std::string> files;
    SystemSoundID next = kFirstRegistered;
    std::shared_ptr<SoundPlayer> player = std::make_shared<SilentSoundPlayer>();
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

SystemSoundID create(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing; 0 means no
    // sound.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return 0;
    Registry& r = registry();
    // Ids are never reused, even after dispose.
    SystemSoundID id = r.next++;
    r.files[id] = path;
    return id;
}

SystemSoundID createFromResource(const std::string& name, const std::string& extension) {
    std::string path = Paths::resourcePath(name, extension);
    // Tries the name at the top of the resources first, then under sounds/.
    if (path.empty()) path = Paths::resourcePath("sounds/" + name, extension);
    return create(path);
}

std::string pathOf(SystemSoundID id) {
    Registry& r = registry();
    // Numbered ids skip the map: 1005 becomes sounds/1005.wav among the resources.
    if (id < kFirstRegistered) return Paths::resourcePath("sounds/" + std::to_string(id), "wav");
    auto it = r.files.find(id);
    return it == r.files.end() ? std::string() : it->second;
}

void play(SystemSoundID id) {
    std::string path = pathOf(id);
    // An empty path, from an unknown or disposed id, plays nothing.
    if (!path.empty()) registry().player->play(path);
}

void dispose(SystemSoundID id) { registry().files.erase(id); }

void setPlayer(std::shared_ptr<SoundPlayer> player) {
    registry().player = player ? std::move(player) : std::make_shared<SilentSoundPlayer>();
}

std::shared_ptr<SoundPlayer> player() { return registry().player; }

}  // namespace kit::SystemSound
