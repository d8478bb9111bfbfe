#pragma once
// Image operations of the client: a one-colour shape of an image, an image cut
// to a mask, and redrawing an image at a size. Each answers a new image of
// scale 1, or nullptr ("nothing") where the Part of the caller expects none.
#include "kit/graphics/geometry.h"
#include "kit/graphics/image.h"

// The receiver's shape filled with the colour: a bitmap of as many pixels as the
// receiver has points (each side cut to a whole number), the colour where the
// receiver's alpha lets paint through, transparent elsewhere. nullptr when a side
// is shorter than one pixel.
kit::ImagePtr maskWithColor(const kit::Image& receiver, kit::Color color);

// The receiver scaled to cover the mask (proportions kept), centred on it and cut
// to its shape; the size of the mask in points, cut to whole pixels. nullptr for an
// absent mask or one shorter than a pixel.
kit::ImagePtr maskWithImage(const kit::Image& receiver, const kit::ImagePtr& mask);

// The receiver stretched to the size (proportions not kept). nullptr for a size
// without area.
kit::ImagePtr renderAtSize(const kit::Image& receiver, kit::Size size);

// The image stretched to width x height. nullptr for a size without area; an
// absent image gives a fully transparent image of the size.
kit::ImagePtr scaledImage(const kit::ImagePtr& image, float width, float height);
