#pragma once
// Short sound effects: a sound file registered once gets an id to play it by.
// Numbered system sounds (1005, 1105...) are the files resources/sounds/<n>.wav.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

using SystemSoundID = std::uint32_t;

// What actually makes the noise. The presenter installs the desktop's player.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const std::string& path) = 0;
};

// The player without a display: plays nothing and remembers what it was asked to play.
class SilentSoundPlayer : public SoundPlayer {
public:
    void play(const std::string& path) override { played_.push_back(path); }
    const std::vector<std::string>& played() const { return played_; }

private:
    std::vector<std::string> played_;
};

namespace SystemSound {
// 0 when the file does not exist.
SystemSoundID create(const std::string& path);
// A sound file of the resources, looked up at the top and in sounds/.
SystemSoundID createFromResource(const std::string& name, const std::string& extension);
// Unknown ids and missing numbered sounds play nothing.
void play(SystemSoundID id);
void dispose(SystemSoundID id);
// The file behind an id, "" when there is none.
std::string pathOf(SystemSoundID id);

// Null puts back a fresh silent player.
void setPlayer(std::shared_ptr<SoundPlayer> player);
std::shared_ptr<SoundPlayer> player();
}  // namespace SystemSound

}  // namespace kit
