// Pictures from the network (share pictures, avatars), decoded as those are:
// only PNG, JPEG and GIF, bounded in size before any pixel is decoded. What
// decodes fits the bounds and survives a PNG round trip at its size.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "fuzz/fuzz_check.h"
#include "kit/graphics/codecs.h"
#include "kit/graphics/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kMaxSide = 256;
    constexpr long long kMaxSourcePixels = 4096LL * 4096;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto image = kit::Image::fromData(bytes, kMaxSide, kMaxSourcePixels);
    if (!image) return 0;
    // PNG, JPEG or GIF; GdkPixbuf's other loaders (BMP, SVG, ...) never see the bytes.
    FUZZ_CHECK(bytes.starts_with("\x89PNG") || bytes.starts_with("\xFF\xD8\xFF") || bytes.starts_with("GIF8"));
    FUZZ_CHECK(image->pixelWidth() > 0 && image->pixelWidth() <= kMaxSide);
    FUZZ_CHECK(image->pixelHeight() > 0 && image->pixelHeight() <= kMaxSide);

    auto png = kit::encodePNG(*image);
    FUZZ_CHECK(png.has_value());
    auto again = kit::Image::fromData(*png);
    FUZZ_CHECK(again && again->pixelWidth() == image->pixelWidth() && again->pixelHeight() == image->pixelHeight());
    return 0;
}
