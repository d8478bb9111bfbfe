// The cookie file in the data folder: the store takes back what it can, writes
// every cookie it holds as one clean line, and reads its own file back as the
// same cookies.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"
#include "kit/net/cookie_store.h"

namespace {

std::vector<kit::Cookie> sorted(std::vector<kit::Cookie> cookies) {
    auto key = [](const kit::Cookie& c) { return std::tie(c.domain, c.path, c.name); };
    std::sort(cookies.begin(), cookies.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return cookies;
}

// A line of the file after reading it: one the store skips (empty, or a comment
// as the file holding only what lasts is left as it was), or seven tab-separated
// fields of printable text.
void checkLine(const std::string& line) {
    if (line.empty() || (line.starts_with('#') && !line.starts_with("#HttpOnly_"))) return;
    for (unsigned char c : line) FUZZ_CHECK(c == '\t' || (c >= 0x20 && c != 0x7F));
    FUZZ_CHECK(std::count(line.begin(), line.end(), '\t') == 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& store = kit::CookieStore::shared();
    std::string path = fuzz::freshFile("cookies.txt", std::string(reinterpret_cast<const char*>(data), size));
    store.persistIn(path);
    auto first = sorted(store.cookies());
    for (const auto& c : first) FUZZ_CHECK(!c.name.empty() && !c.domain.empty());

    std::string written = fuzz::readFile(path);
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);) checkLine(line);

    // The file the store wrote reads back as the same cookies.
    store.clear();
    FUZZ_CHECK(store.cookies().empty());
    path = fuzz::freshFile("cookies.txt", written);
    store.persistIn(path);
    FUZZ_CHECK(sorted(store.cookies()) == first);
    store.clear();
    return 0;
}
