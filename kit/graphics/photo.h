#pragma once
// Internal: a JPEG kept compressed, decoded upright at 1/1, 1/2, 1/4 or 1/8 of its
// size (the JPEG decoder's own scaling, which skips most of the work of a full decode).
#include <map>
#include <memory>
#include <mutex>
#include <string>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkPixbuf GdkPixbuf;

namespace kit::detail {

using SurfacePtr = std::shared_ptr<cairo_surface_t>;
// Takes over the reference of a new surface.
SurfacePtr adoptSurface(cairo_surface_t* surface);

// An ARGB32 surface with the pixbuf's pixels; null when the pixbuf has no 8-bit RGB(A).
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf);

class Photo {
public:
    // Decodes the smallest level once, so broken data is refused here; null for
    // anything that is not a readable JPEG.
    static std::shared_ptr<Photo> open(std::string bytes);
    static bool isJPEG(const std::string& bytes);

    // Upright size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }

    // The whole picture decoded at 1/denom of its size (denom 1, 2, 4 or 8), upright;
    // null when decoding fails.
    SurfacePtr level(int denom) const;
    // The largest denominator whose level still has `fraction` of the full resolution.
    static int denominatorFor(double fraction);

private:
    // Also gives the full upright size when asked.
    SurfacePtr decode(int denom, int* uprightWidth, int* uprightHeight) const;
    std::string bytes_;
    int width_ = 0, height_ = 0;
    mutable std::mutex mutex_;
    // Small levels are kept; the full and half sizes only while someone holds them.
    mutable std::map<int, SurfacePtr> kept_;
    mutable std::map<int, std::weak_ptr<cairo_surface_t>> held_;
};

}  // namespace kit::detail
