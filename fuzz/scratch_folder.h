#pragma once
// A folder of this process's own for targets whose parser reads a file; removed
// at exit. Under $TMPDIR (fuzz/run.sh points it at memory when it can).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelva-fuzz.XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Empties the folder and writes `bytes` to `name` in it; answers the file's path.
inline std::string freshFile(const std::string& name, const std::string& bytes) {
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder()))
        std::filesystem::remove_all(entry.path());
    auto path = scratchFolder() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace fuzz
