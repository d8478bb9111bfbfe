/*
 * Draws a view tree into an offscreen image context the size of the view's bounds, and answers
 * null when that context cannot be made.
 */
#include "kit/ui/rendering.h"

#include <cmath>
#include "kit/graphics/image_context.h"
#include "kit/ui/view.h"

namespace kit {

ImagePtr renderToImage(View& view, float scale) {
    Size s = view.bounds().size;
    ImageContext context(s, scale);
    if (!context.isValid()) return nullptr;
    context.context().draw([&](cairo_t* cr) {
        cairo_save(cr);
        view.renderContents(cr);
        cairo_restore(cr);
    });
    return context.image();
}

}  // namespace kit
