#pragma once
// PNG and JPEG encoding of images as shown (mirroring applied), through GdkPixbuf.
// Decoding: Image::fromData and Image::fromFile.
#include <optional>
#include <string>
#include "kit/graphics/image.h"

namespace kit {

std::optional<std::string> encodePNG(const Image& image);
// quality from 0 (smallest) to 1 (best); values outside are clamped.
std::optional<std::string> encodeJPEG(const Image& image, float quality);

}  // namespace kit
