// Finding resource images by name.
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>
#include "kit/foundation/paths.h"
#include "kit/graphics/image.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

float gScreenScale = 1;

// File names to try for a name, best first.
std::vector<std::string> candidates(std::string_view name) {
    std::vector<std::string> files{std::string(name)};
    std::string stem(name);
    std::vector<std::string> extensions{".png", ".jpg"};
    for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        if (endsWith(name, ext)) {
            stem = name.substr(0, name.size() - std::string_view(ext).size());
            extensions = {ext};
            files.clear();
        }
    }
    static constexpr const char* kPlainFirst[] = {"", "@2x", "~iphone", "@2x~iphone"};
    static constexpr const char* kDoubleFirst[] = {"@2x", "@2x~iphone", "", "~iphone"};
    for (const auto& ext : extensions)
        for (const char* variant : gScreenScale >= 2 ? kDoubleFirst : kPlainFirst) files.push_back(stem + variant + ext);
    return files;
}

// "share@2x.png" means what "share" means.
std::string meaningOf(std::string_view name) {
    std::string stem(name.substr(0, name.find_first_of("@~.")));
    return stem.empty() ? std::string(name) : stem;
}

// Decoded pictures by name. Bars, buttons and icons are drawn again and again
// (a tab's fade draws its pictures sixty times a second), so the small ones stay
// decoded for the run; a large one (a tutorial page) is shared while something
// holds it and read again after that.
constexpr long long kKeptDecodedBytes = 512 * 1024;

struct NamedImage {
    std::weak_ptr<Image> shared;
    ImagePtr kept;
};

std::mutex namedLock;

// By resources folder, scale and name; left standing at exit, for threads still drawing.
std::map<std::string, NamedImage>& namedImages() {
    static auto* images = new std::map<std::string, NamedImage>;
    return *images;
}

ImagePtr decodeNamed(const fs::path& base, std::string_view name) {
    for (const auto& file : candidates(name)) {
        for (const fs::path& dir : {base, base / "images"}) {
            std::error_code ec;
            fs::path path = dir / file;
            if (!fs::is_regular_file(path, ec)) continue;
            ImagePtr image = Image::fromFile(path.string());
            if (!image) continue;
            if (file.find("@2x") != std::string::npos) image = image->withScale(2, ImageOrientation::Up);
            image->setAccessibilityLabel(meaningOf(name));
            return image;
        }
    }
    return nullptr;
}

}  // namespace

void Image::setNamedScale(float screenScale) { gScreenScale = screenScale; }

ImagePtr Image::named(std::string_view name) {
    // Names are resource names, never paths out of the resources.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return nullptr;
    const std::string base = Paths::resourcesDir();
    std::string key = base + '\n' + std::to_string(gScreenScale) + '\n' + std::string(name);
    {
        std::lock_guard guard(namedLock);
        if (auto found = namedImages().find(key); found != namedImages().end())
            if (ImagePtr image = found->second.shared.lock()) return image;
    }
    ImagePtr image = decodeNamed(base, name);
    if (!image) return nullptr;
    std::lock_guard guard(namedLock);
    NamedImage& entry = namedImages()[key];
    if (ImagePtr first = entry.shared.lock()) return first;  // another thread decoded it meanwhile
    entry.shared = image;
    if (4LL * image->pixelWidth() * image->pixelHeight() <= kKeptDecodedBytes) entry.kept = image;
    return image;
}

}  // namespace kit
