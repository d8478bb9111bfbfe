#include "kit/graphics/photo.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <cstring>
#include "kit/foundation/glib_owner.h"

namespace kit::detail {
namespace {

struct Request {
    int denom;
    int storedWidth = 0, storedHeight = 0;
};

// EXIF orientations 5 to 8 turn the picture by a quarter: width and height swap.
bool swapsSides(GdkPixbuf* pixbuf) {
    const char* value = gdk_pixbuf_get_option(pixbuf, "orientation");
    return value && value[0] >= '5' && value[0] <= '8' && value[1] == '\0';
}

// Whether the picture's own data runs to its end-of-image marker. The decoder
// fills a cut-off picture with grey without a word, so the markers are walked:
// segments by their lengths, the compressed data up to the next marker.
bool reachesEndOfImage(const std::string& bytes) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 2;  // after the start-of-image marker
    while (i + 1 < bytes.size()) {
        if (at(i) != 0xFF) return false;
        unsigned char marker = at(i + 1);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) return true;
        i += 2;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        if (i + 1 >= bytes.size()) return false;
        std::size_t length = std::size_t(at(i)) << 8 | at(i + 1);
        if (length < 2) return false;
        i += length;
        if (marker != 0xDA) continue;
        // Compressed data: a 0xFF is followed by 0x00 (a stuffed byte) or a restart
        // marker, or it starts the next marker.
        while (i + 1 < bytes.size() &&
               !(at(i) == 0xFF && at(i + 1) != 0x00 && !(at(i + 1) >= 0xD0 && at(i + 1) <= 0xD7)))
            ++i;
    }
    return false;
}

}  // namespace

bool Photo::isJPEG(const std::string& bytes) {
    return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

SurfacePtr adoptSurface(cairo_surface_t* surface) {
    return SurfacePtr(surface, [](cairo_surface_t* s) {
        if (s) cairo_surface_destroy(s);
    });
}

std::shared_ptr<Photo> Photo::open(std::string bytes) {
    if (!isJPEG(bytes) || !reachesEndOfImage(bytes)) return nullptr;
    auto photo = std::shared_ptr<Photo>(new Photo);
    photo->bytes_ = std::move(bytes);
    auto smallest = photo->decode(8, &photo->width_, &photo->height_);
    if (!smallest) return nullptr;
    photo->kept_[8] = smallest;
    return photo->width_ > 0 && photo->height_ > 0 ? photo : nullptr;
}

int Photo::denominatorFor(double fraction) {
    for (int denom : {8, 4, 2})
        if (1.0 / denom >= fraction) return denom;
    return 1;
}

SurfacePtr Photo::level(int denom) const {
    std::lock_guard lock(mutex_);
    if (auto it = kept_.find(denom); it != kept_.end()) return it->second;
    if (auto it = held_.find(denom); it != held_.end())
        if (auto surface = it->second.lock()) return surface;
    auto surface = decode(denom, nullptr, nullptr);
    if (!surface) return nullptr;
    if (denom >= 4) kept_[denom] = surface;
    else held_[denom] = surface;
    return surface;
}

SurfacePtr Photo::decode(int denom, int* uprightWidth, int* uprightHeight) const {
    GObjectOwner<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    Request request{denom};
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int w, int h, gpointer data) {
                         auto* r = static_cast<Request*>(data);
                         r->storedWidth = w;
                         r->storedHeight = h;
                         // Exactly the size the decoder gives at 1/denom, so it scales in the
                         // transform and the loader has nothing left to resample.
                         if (r->denom > 1)
                             gdk_pixbuf_loader_set_size(l, (w + r->denom - 1) / r->denom,
                                                        (h + r->denom - 1) / r->denom);
                     }),
                     &request);
    bool ok =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes_.data()), bytes_.size(), nullptr);
    ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf) return nullptr;
    if (uprightWidth && uprightHeight) {
        bool swap = swapsSides(pixbuf);
        *uprightWidth = swap ? request.storedHeight : request.storedWidth;
        *uprightHeight = swap ? request.storedWidth : request.storedHeight;
    }
    GObjectOwner<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(pixbuf));
    return upright ? adoptSurface(surfaceFromPixbuf(upright.get())) : nullptr;
}

}  // namespace kit::detail
