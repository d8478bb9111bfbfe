#pragma once
// Where the client keeps and finds files.
#include <string>

namespace kit::Paths {
void setDataDir(const std::string& dir);  // from --data-dir; else XDG data dir /kelva
std::string dataDir();
// What may be thrown away: XDG cache dir /kelva, or <data>/Caches with a --data-dir.
std::string cachesDir();
std::string documentsDir();  // <data>/Documents, made on demand
std::string temporaryDir();  // <data>/tmp, made on demand
void setResourcesDir(const std::string& dir);
std::string resourcesDir();  // next to the binary in the build tree, or share/kelva
std::string resourcePath(const std::string& name,
                         const std::string& type = "");  // in resources/ or resources/images/; "" when missing
}  // namespace kit::Paths
