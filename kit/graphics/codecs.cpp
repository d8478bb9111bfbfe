// Decoding and encoding through GdkPixbuf; pixels move between GdkPixbuf's
// straight RGBA and Cairo's premultiplied ARGB.
#include "kit/graphics/codecs.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include "kit/foundation/glib_owner.h"
#include "kit/graphics/photo.h"
#include "kit/graphics/surface_pixels.h"

namespace kit {
namespace {

ImagePtr imageFromPixbuf(GdkPixbuf* pixbuf) {
    cairo_surface_t* surface = detail::surfaceFromPixbuf(pixbuf);
    if (!surface) return nullptr;
    ImagePtr image = Image::fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

// The picture as shown, in straight RGB(A).
GdkPixbuf* pixbufFromImage(const Image& image, bool withAlpha) {
    int width = image.pixelWidth(), height = image.pixelHeight();
    if (width < 1 || height < 1) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, withAlpha, 8, width, height);
    if (!pixbuf) return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    auto byte = [](float v) { return static_cast<guchar>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    for (int y = 0; y < height; ++y) {
        guchar* d = pixels + y * stride;
        for (int x = 0; x < width; ++x, d += channels) {
            Color c = image.pixel(x, y);
            d[0] = byte(c.red);
            d[1] = byte(c.green);
            d[2] = byte(c.blue);
            if (withAlpha) d[3] = byte(c.alpha);
        }
    }
    return pixbuf;
}

std::optional<std::string> save(GdkPixbuf* pixbuf, const char* type, const char* key, const char* value) {
    if (!pixbuf) return std::nullopt;
    GObjectOwner<GdkPixbuf> owned(pixbuf);
    gchar* buffer = nullptr;
    gsize size = 0;
    gboolean ok = key ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, key, value, nullptr)
                      : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
    GCharOwner bytes(buffer);
    if (!ok) return std::nullopt;
    return std::string(bytes.get(), size);
}

enum class PictureFormat { PNG, JPEG, GIF, Other };

PictureFormat pictureFormatOf(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return PictureFormat::PNG;
    if (bytes.starts_with("\xFF\xD8\xFF")) return PictureFormat::JPEG;
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return PictureFormat::GIF;
    return PictureFormat::Other;
}

// A GIF cut after its first image and closed: GdkPixbuf decodes every frame of
// an animation it is given. Absent when the bytes end before the first image does.
std::optional<std::string> firstGIFFrame(std::string_view gif) {
    std::size_t at = 13;  // signature and logical screen descriptor
    auto colorTableAfter = [&](std::size_t flagsAt) {
        unsigned flags = static_cast<unsigned char>(gif[flagsAt]);
        return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0u;
    };
    auto skipSubBlocks = [&] {
        while (at < gif.size()) {
            std::size_t length = static_cast<unsigned char>(gif[at]);
            at += 1 + length;
            if (length == 0) return at <= gif.size();
        }
        return false;
    };
    if (gif.size() < at) return std::nullopt;
    at += colorTableAfter(10);
    while (at < gif.size()) {
        char block = gif[at];
        if (block == 0x21) {  // an extension: its label, then sub-blocks
            at += 2;
            if (!skipSubBlocks()) return std::nullopt;
        } else if (block == 0x2C) {  // the image: descriptor, colour table, code size, data
            if (at + 10 > gif.size()) return std::nullopt;
            at += 10 + colorTableAfter(at + 9) + 1;
            if (!skipSubBlocks()) return std::nullopt;
            return std::string(gif.substr(0, at)) + '\x3B';
        } else {
            return std::nullopt;  // the trailer or garbage before any image
        }
    }
    return std::nullopt;
}

// The pixels a decoder makes for a w x h picture asked to fit maxSide: JPEG's decodes
// at 1/2, 1/4 or 1/8 while that still covers the size asked; the others decode whole.
long long decodedPixels(const char* type, int width, int height, int maxSide) {
    int denom = 1;
    if (type && std::string_view(type) == "jpeg" && maxSide > 0)
        for (int d : {8, 4, 2})
            if ((std::max(width, height) + d - 1) / d >= maxSide) {
                denom = d;
                break;
            }
    return static_cast<long long>((width + denom - 1) / denom) * ((height + denom - 1) / denom);
}

// `type` names GdkPixbuf's loader, or null to let GdkPixbuf tell the format. The
// size is read from the header before any pixel is decoded: a picture whose decoding
// would make more than maxDecodedPixels is refused, a larger one than maxSide
// decoded scaled down to fit (0: no limit).
ImagePtr decodeLimited(std::string_view bytes, const char* type, int maxSide, long long maxDecodedPixels) {
    if (bytes.empty()) return nullptr;
    GObjectOwner<GdkPixbufLoader> loader(type ? gdk_pixbuf_loader_new_with_type(type, nullptr)
                                              : gdk_pixbuf_loader_new());
    if (!loader) return nullptr;
    struct Limits {
        const char* type;
        int maxSide;
        long long maxDecodedPixels;
        bool refused = false;
    } limits{type, maxSide, maxDecodedPixels};
    if (maxSide > 0 || maxDecodedPixels > 0) {
        // Called with the size from the picture's header, before its pixels are
        // decoded: a size of 0 x 0 makes the loader stop without allocating them.
        g_signal_connect(
            loader.get(), "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int width, int height, gpointer data) {
                auto* limits = static_cast<Limits*>(data);
                if (width <= 0 || height <= 0 ||
                    (limits->maxDecodedPixels > 0 &&
                     decodedPixels(limits->type, width, height, limits->maxSide) > limits->maxDecodedPixels)) {
                    limits->refused = true;
                    gdk_pixbuf_loader_set_size(l, 0, 0);
                    return;
                }
                if (limits->maxSide > 0 && std::max(width, height) > limits->maxSide) {
                    double factor = static_cast<double>(limits->maxSide) / std::max(width, height);
                    gdk_pixbuf_loader_set_size(l, std::max(1, static_cast<int>(std::lround(width * factor))),
                                               std::max(1, static_cast<int>(std::lround(height * factor))));
                }
            }),
            &limits);
    }
    bool ok =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
    GdkPixbuf* pixbuf = ok && !limits.refused ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf) return nullptr;
    // Photos carry their rotation in EXIF; show them upright.
    GObjectOwner<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(pixbuf));
    return upright ? imageFromPixbuf(upright.get()) : nullptr;
}

}  // namespace

cairo_surface_t* detail::surfaceFromPixbuf(GdkPixbuf* pixbuf) {
    int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    int dstStride = cairo_image_surface_get_stride(surface);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    for (int y = 0; y < height; ++y) {
        const guchar* s = src + y * srcStride;
        auto* d = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
        if (!alpha) {
            // Photos: opaque, nothing to premultiply.
            for (int x = 0; x < width; ++x, s += channels)
                d[x] = 0xFF000000u | (std::uint32_t(s[0]) << 16) | (std::uint32_t(s[1]) << 8) | s[2];
            continue;
        }
        for (int x = 0; x < width; ++x, s += channels) {
            std::uint32_t a = s[3];
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            d[x] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

ImagePtr Image::fromData(std::string_view bytes) { return decodeLimited(bytes, nullptr, 0, 0); }

ImagePtr Image::fromData(std::string_view bytes, int maxSide, long long maxDecodedPixels) {
    // Only the three picture formats of the web, told by their first bytes: GdkPixbuf
    // would take anything it has a loader for (SVG, animations, ...), at any cost.
    switch (pictureFormatOf(bytes)) {
    case PictureFormat::PNG: return decodeLimited(bytes, "png", maxSide, maxDecodedPixels);
    case PictureFormat::JPEG: return decodeLimited(bytes, "jpeg", maxSide, maxDecodedPixels);
    case PictureFormat::GIF: {
        auto first = firstGIFFrame(bytes);
        return first ? decodeLimited(*first, "gif", maxSide, maxDecodedPixels) : nullptr;
    }
    case PictureFormat::Other: return nullptr;
    }
    return nullptr;
}

ImagePtr Image::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromData(bytes);
}

ImagePtr Image::photoFromData(std::string bytes) {
    if (!detail::Photo::isJPEG(bytes)) {
        // Other formats decode whole: bounded as a picture from the network is, and
        // an animation gives its first frame.
        if (pictureFormatOf(bytes) == PictureFormat::GIF) {
            auto first = firstGIFFrame(bytes);
            return first ? decodeLimited(*first, "gif", 0, kMaxDecodedPixels) : nullptr;
        }
        return decodeLimited(bytes, nullptr, 0, kMaxDecodedPixels);
    }
    auto photo = detail::Photo::open(std::move(bytes));
    if (!photo) return nullptr;
    ImagePtr image(new Image(nullptr, 1, ImageOrientation::Up));
    image->photoWidth_ = photo->width();
    image->photoHeight_ = photo->height();
    image->photo_ = std::move(photo);
    return image;
}

ImagePtr Image::photoFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    return photoFromData(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::optional<std::string> encodePNG(const Image& image) {
    return save(pixbufFromImage(image, true), "png", nullptr, nullptr);
}

std::optional<std::string> encodeJPEG(const Image& image, float quality) {
    if (std::isnan(quality)) quality = 1;
    int percent = static_cast<int>(std::lround(std::clamp(quality, 0.f, 1.f) * 100));
    std::string value = std::to_string(percent);
    // JPEG has no alpha: transparent pixels come out black.
    return save(pixbufFromImage(image, false), "jpeg", "quality", value.c_str());
}

}  // namespace kit
