/*
 * Reads one pixel straight from surface memory and undoes premultiplication by dividing each
 * colour channel by alpha.
 */
#pragma once
// Internal: reading ARGB32 surfaces pixel by pixel.
#include <cairo.h>
#include <cstdint>
#include "kit/graphics/geometry.h"

namespace kit::detail {

// Not premultiplied; transparent outside the surface.
inline Color surfacePixel(cairo_surface_t* surface, int x, int y) {
    if (!surface || x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface))
        return Color::clear();
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    // The word is read in native byte order, as Cairo stores ARGB32, so alpha is the top byte.
    std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
    float a = ((argb >> 24) & 0xff) / 255.f;
    // A fully transparent pixel returns early, avoiding division by zero.
    if (a == 0) return Color::clear();
    auto channel = [&](int shift) { return ((argb >> shift) & 0xff) / 255.f / a; };
    return Color::rgb(channel(16), channel(8), channel(0), a);
}

}  // namespace kit::detail
