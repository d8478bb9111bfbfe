/*
 * Works out the client's directories. The data directory comes from setDataDir or else the XDG
 * data dir, and the documents and temporary folders are derived from it. The caches folder is
 * derived from the data directory only when setDataDir was called. The resources directory is
 * found through a chain of overrides. The two overrides are shared state under one mutex.
 */
#include "kit/foundation/paths.h"

#include <glib.h>

#include <filesystem>
#include <mutex>
#include <optional>

namespace kit::Paths {
namespace {

namespace fs = std::filesystem;

std::mutex pathsMutex;
std::optional<std::string> dataDirOverride;
std::optional<std::string> resourcesDirOverride;

// Creates any missing parents too, with owner-only permissions (0700). The path is returned either
// way.
std::string madeOnDemand(const std::string& dir) {
    g_mkdir_with_parents(dir.c_str(), 0700);
    return dir;
}

std::optional<std::string> installedResourcesDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    fs::path dir = exe.parent_path() / ".." / "share" / "kelva";
    if (!fs::is_directory(dir, ec)) return std::nullopt;
    // From /usr/bin/kelva, this gives /usr/bin/../share/kelva, resolved to /usr/share/kelva.
    return fs::weakly_canonical(dir, ec).string();
}

}  // namespace

void setDataDir(const std::string& dir) {
    std::lock_guard lock(pathsMutex);
    // Absolute, so that what names the directory (keyring items) names it the same from anywhere.
    std::error_code ec;
    auto absolute = fs::absolute(dir, ec);
    // With a working directory of /home/u, "data/./x" becomes "/home/u/data/x". On error, the text
    // is kept as given.
    dataDirOverride = ec ? dir : absolute.lexically_normal().string();
}

std::string dataDir() {
    std::lock_guard lock(pathsMutex);
    if (dataDirOverride) return *dataDirOverride;
    return (fs::path(g_get_user_data_dir()) / "kelva").string();
}

std::string cachesDir() {
    {
        std::lock_guard lock(pathsMutex);
        if (dataDirOverride) return (fs::path(*dataDirOverride) / "Caches").string();
    }
    return (fs::path(g_get_user_cache_dir()) / "kelva").string();
}

std::string documentsDir() { return madeOnDemand((fs::path(dataDir()) / "Documents").string()); }

std::string temporaryDir() { return madeOnDemand((fs::path(dataDir()) / "tmp").string()); }

void setResourcesDir(const std::string& dir) {
    std::lock_guard lock(pathsMutex);
    resourcesDirOverride = dir;
}

std::string resourcesDir() {
    {
        std::lock_guard lock(pathsMutex);
        if (resourcesDirOverride) return *resourcesDirOverride;
    }
    // Precedence runs from setResourcesDir, to KELVA_RESOURCES_DIR when non-empty, to the
    // installed folder, to the source tree path fixed at build time.
    if (const char* env = g_getenv("KELVA_RESOURCES_DIR"); env && *env) return env;
    // The executable does not move while it runs: look for the installed folder once.
    static const std::optional<std::string> installed = installedResourcesDir();
    if (installed) return *installed;
    return KELVA_SOURCE_RESOURCES_DIR;
}

std::string resourcePath(const std::string& name, const std::string& type) {
    std::string file = type.empty() ? name : name + "." + type;
    fs::path base = resourcesDir();
    // Pictures live in their own folder, images/.
    for (const fs::path& path : {base / file, base / "images" / file}) {
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) return path.string();
    }
    return std::string();
}

}  // namespace kit::Paths
