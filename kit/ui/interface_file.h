#pragma once
// Interface files: a view tree described in JSON (resources/ui/<Name>.json),
// connected to an owner by outlet and action names.
//
//   { "view": { "class": "View", "frame": [0, 0, 320, 548],
//               "properties": { "backgroundColor": "#ffffff" },
//               "subviews": [
//                 { "class": "Label", "frame": [10, 10, 300, 20], "outlet": "nameLabel",
//                   "properties": { "text": "...", "font": ["STHeitiSC-Medium", 14],
//                                   "textColor": "#333333", "tag": 3, "hidden": false } },
//                 { "class": "Button", "frame": [10, 40, 100, 30],
//                   "properties": { "title": "...", "backgroundImage": "btn.png" },
//                   "actions": { "touchUpInside": "handleLogin" } } ] } }
//
// Properties: tag, hidden, alpha, backgroundColor, userInteractionEnabled,
// clipsToBounds, autoresizing (list of "flexibleWidth", "flexibleHeight",
// "flexibleLeftMargin", "flexibleRightMargin", "flexibleTopMargin",
// "flexibleBottomMargin"); Label: text, font, textColor, textAlignment
// ("left", "center", "right"), numberOfLines, lineBreakMode ("wordWrap",
// "charWrap", "clip", "truncateHead", "truncateTail", "truncateMiddle");
// Button: title, titleColor, font, image, backgroundImage, and the same four with
// a "highlighted" or "selected" prefix ("highlightedTitle"...), selected, enabled;
// ImageView: image, contentMode ("scaleToFill", "scaleAspectFit",
// "scaleAspectFill", "center"...); ScrollView: contentSize, pagingEnabled,
// scrollEnabled. Colours are "#rrggbb", "#rrggbbaa" or [r, g, b, a] in 0..1;
// fonts are [name, size] or {"name", "size", "bold"}; "system" names the system font.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include "kit/ui/interface_owner.h"
#include "kit/ui/view.h"

namespace kit {

struct InterfaceFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace InterfaceFile {
// Reads resources/ui/<name>.json, builds its view tree and connects outlets and
// actions to the owner (which may be null). Throws InterfaceFileError naming the
// file and what is wrong; an action the owner does not answer is logged and skipped.
std::shared_ptr<View> load(const std::string& name, InterfaceOwner* owner);
std::shared_ptr<View> loadFromText(const std::string& json, InterfaceOwner* owner,
                                   const std::string& fileNameForErrors = "(text)");

// Further view classes by name: the factory makes the view; the loader then
// applies the frame and the properties every view has.
using ViewFactory = std::function<std::shared_ptr<View>()>;
void registerViewClass(const std::string& className, ViewFactory factory);
}  // namespace InterfaceFile

}  // namespace kit
