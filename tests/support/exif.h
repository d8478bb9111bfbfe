#pragma once
// Test pictures: a JPEG with an EXIF orientation, as a phone camera writes it.
#include <string>

namespace kit::testing {

// The JPEG with an APP1 EXIF segment holding only the orientation tag (1..8).
inline std::string withExifOrientation(const std::string& jpeg, int orientation) {
    auto u16 = [](int v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; };
    auto u32 = [&](int v) { return u16((v >> 16) & 0xFFFF) + u16(v & 0xFFFF); };
    // Big-endian TIFF header, IFD0 at offset 8 with one SHORT entry, no next IFD.
    std::string tiff = std::string("MM") + u16(42) + u32(8) + u16(1) + u16(0x0112) + u16(3) + u32(1) +
                       u16(orientation) + u16(0) + u32(0);
    std::string payload = std::string("Exif\0\0", 6) + tiff;
    std::string segment = std::string("\xFF\xE1", 2) + u16(static_cast<int>(payload.size()) + 2) + payload;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace kit::testing
