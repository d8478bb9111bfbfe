/*
 * Builds a view tree from a JSON document and ties it to an owner. load reads the file from the
 * resources' ui folder and hands its text to loadFromText, which parses it and lets a Reader walk
 * the "view" node recursively. Each node makes its view from the class table, then takes its
 * frame, properties, subviews, outlet and actions in that order. A malformed value stops the whole
 * load with an InterfaceFileError naming the file and a dotted path such as
 * view.subviews[1].properties.font; only actions the owner does not answer and images that cannot
 * be found are logged and let through.
 */
#include "kit/ui/interface_file.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include "kit/foundation/log.h"
#include "kit/foundation/paths.h"
#include "kit/graphics/image.h"
#include "kit/ui/button.h"
#include "kit/ui/image_view.h"
#include "kit/ui/label.h"
#include "kit/ui/scroll_view.h"

namespace kit {

namespace {

using nlohmann::json;

// The class table is built on first use and shared by every load; registerViewClass adds to it or
// replaces an entry, built-in names included.
std::map<std::string, InterfaceFile::ViewFactory>& factories() {
    static std::map<std::string, InterfaceFile::ViewFactory> table{
        {"View", [] { return std::make_shared<View>(); }},
        {"Label", [] { return std::make_shared<Label>(); }},
        {"Button", [] { return std::make_shared<Button>(); }},
        {"ImageView", [] { return std::make_shared<ImageView>(); }},
        {"ScrollView", [] { return std::make_shared<ScrollView>(); }},
    };
    return table;
}

// Reading one file, with its name in every error.
class Reader {
public:
    // The owner may be null: outlets and actions are then still checked but nothing is bound.
    Reader(std::string file, InterfaceOwner* owner) : file_(std::move(file)), owner_(owner) {}

    // `where` is the path to this node, extended for each child so errors point at the exact spot.
    // A node without "class" makes a plain View.
    std::shared_ptr<View> build(const json& node, const std::string& where) {
        if (!node.is_object()) fail(where, "a view must be an object");
        std::string cls = node.value("class", "View");
        auto it = factories().find(cls);
        if (it == factories().end()) fail(where, "unknown view class \"" + cls + "\"");
        auto view = it->second();
        if (node.contains("frame")) view->setFrame(rect(node["frame"], where + ".frame"));
        if (node.contains("properties")) {
            const json& props = node["properties"];
            if (!props.is_object()) fail(where, "properties must be an object");
            apply(*view, props, where + ".properties");
        }
        // Children are built and added before this node's outlet and actions, so an owner's
        // outlets are bound innermost first.
        if (node.contains("subviews")) {
            const json& subs = node["subviews"];
            if (!subs.is_array()) fail(where, "subviews must be a list");
            for (std::size_t i = 0; i < subs.size(); ++i)
                view->addSubview(build(subs[i], where + ".subviews[" + std::to_string(i) + "]"));
        }
        // The outlet must be a string even when there is no owner to receive it.
        if (node.contains("outlet")) {
            if (!node["outlet"].is_string()) fail(where, "outlet must be a name");
            if (owner_) owner_->bindOutlet(node["outlet"].get<std::string>(), view);
        }
        if (node.contains("actions")) connectActions(*view, node["actions"], where + ".actions");
        return view;
    }

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw InterfaceFileError("interface file " + file_ + ": " + where + ": " + what);
    }

private:
    // Actions on a view that is no Control fail before the actions themselves are looked at. Each
    // key must be one of the five event names and each value a string naming an action of the
    // owner.
    void connectActions(View& view, const json& actions, const std::string& where) {
        auto* control = dynamic_cast<Control*>(&view);
        if (!control) fail(where, "only controls have actions");
        if (!actions.is_object()) fail(where, "actions must be an object");
        static const std::map<std::string, unsigned> events{
            {"touchDown", ControlEventTouchDown},           {"touchUpInside", ControlEventTouchUpInside},
            {"touchUpOutside", ControlEventTouchUpOutside}, {"touchCancel", ControlEventTouchCancel},
            {"valueChanged", ControlEventValueChanged},
        };
        for (auto it = actions.begin(); it != actions.end(); ++it) {
            auto event = events.find(it.key());
            if (event == events.end()) fail(where, "unknown event \"" + it.key() + "\"");
            if (!it->is_string()) fail(where + "." + it.key(), "an action must be a name");
            std::string name = it->get<std::string>();
            // A missing owner and an owner without that name both give an empty action, which is
            // logged and skipped, so the control simply stays unconnected for that event.
            auto action = owner_ ? owner_->actionFor(name) : InterfaceOwner::Action{};
            if (!action) {
                log("interface file %@: no action \"%@\" on the owner; skipped", file_, name);
                continue;
            }
            control->addTarget(event->second, action);
        }
    }

    // Integers and fractions both pass; the value is read as a float.
    float number(const json& v, const std::string& where) const {
        if (!v.is_number()) fail(where, "a number is expected");
        return v.get<float>();
    }

    std::string text(const json& v, const std::string& where) const {
        if (!v.is_string()) fail(where, "a text is expected");
        return v.get<std::string>();
    }

    bool flag(const json& v, const std::string& where) const {
        if (!v.is_boolean()) fail(where, "true or false is expected");
        return v.get<bool>();
    }

    Rect rect(const json& v, const std::string& where) const {
        if (!v.is_array() || v.size() != 4) fail(where, "a frame is [x, y, width, height]");
        return {number(v[0], where), number(v[1], where), number(v[2], where), number(v[3], where)};
    }

    Size size(const json& v, const std::string& where) const {
        if (!v.is_array() || v.size() != 2) fail(where, "a size is [width, height]");
        return {number(v[0], where), number(v[1], where)};
    }

    // Either an array of three or four numbers taken as they stand, with alpha 1 when the fourth
    // is missing, or a hex text. A non-string, non-array value becomes an empty text and fails the
    // length check.
    Color color(const json& v, const std::string& where) const {
        if (v.is_array() && (v.size() == 3 || v.size() == 4))
            return {number(v[0], where), number(v[1], where), number(v[2], where),
                    v.size() == 4 ? number(v[3], where) : 1.0f};
        std::string s = v.is_string() ? v.get<std::string>() : "";
        if (s.size() != 7 && s.size() != 9) fail(where, "a colour is \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
        if (s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            fail(where, "a colour is \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
        // Each pair of hex digits becomes a fraction of 255: "#ff8000" gives 1, 128/255 (about
        // 0.502) and 0, with alpha 1 since there are only seven characters.
        auto byte = [&](std::size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
        return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    }

    // The array form takes name and size only and is never bold. The object form defaults to the
    // system font at 17 and reads "bold" only when present.
    Font font(const json& v, const std::string& where) const {
        std::string name;
        float pointSize = 0;
        bool bold = false;
        if (v.is_array() && v.size() == 2) {
            name = text(v[0], where);
            pointSize = number(v[1], where);
        } else if (v.is_object()) {
            name = text(v.value("name", json("system")), where);
            pointSize = number(v.value("size", json(17)), where);
            bold = v.contains("bold") && flag(v["bold"], where);
        } else {
            fail(where, "a font is [name, size] or {\"name\", \"size\", \"bold\"}");
        }
        if (pointSize <= 0) fail(where, "a font size must be above 0");
        Font f = name == "system" ? Font::systemFont(pointSize) : Font::named(name, pointSize);
        f.bold = bold;
        return f;
    }

    // A missing image is only logged; the null image is still handed to the setter, so the load
    // goes on.
    ImagePtr image(const json& v, const std::string& where) const {
        std::string name = text(v, where);
        auto img = Image::named(name);
        if (!img) log("interface file %@: %@: no image \"%@\"", file_, where, name);
        return img;
    }

    // Looks a text up in a table of allowed names; any other text, or a non-text, fails with the
    // offending value in the message.
    template <class E>
    E choice(const json& v, const std::string& where, const std::map<std::string, E>& options) const {
        std::string s = text(v, where);
        auto it = options.find(s);
        if (it == options.end()) fail(where, "unknown value \"" + s + "\"");
        return it->second;
    }

    // Each key is offered first to the properties every view has, then to each class the view
    // turns out to be by dynamic_cast, so a registered class derived from Label also takes label
    // keys. A key no applier claims fails instead of being ignored.
    void apply(View& view, const json& props, const std::string& where) {
        for (auto it = props.begin(); it != props.end(); ++it) {
            const std::string& key = it.key();
            const json& v = *it;
            std::string at = where + "." + key;
            if (applyCommon(view, key, v, at)) continue;
            if (auto* label = dynamic_cast<Label*>(&view); label && applyLabel(*label, key, v, at)) continue;
            if (auto* button = dynamic_cast<Button*>(&view); button && applyButton(*button, key, v, at)) continue;
            if (auto* iv = dynamic_cast<ImageView*>(&view); iv && applyImageView(*iv, key, v, at)) continue;
            if (auto* sv = dynamic_cast<ScrollView*>(&view); sv && applyScrollView(*sv, key, v, at)) continue;
            fail(at, "unknown property for this class");
        }
    }

    // Each applier returns true when it recognised the key, whether or not the value was valid:
    // invalid values have already thrown.
    bool applyCommon(View& view, const std::string& key, const json& v, const std::string& at) {
        // The number is truncated, so 3.7 gives tag 3.
        if (key == "tag") view.setTag(int(number(v, at)));
        else if (key == "hidden") view.setHidden(flag(v, at));
        else if (key == "alpha") view.setAlpha(number(v, at));
        else if (key == "backgroundColor") view.setBackgroundColor(color(v, at));
        else if (key == "userInteractionEnabled") view.setUserInteractionEnabled(flag(v, at));
        else if (key == "clipsToBounds") view.setClipsToBounds(flag(v, at));
        else if (key == "autoresizing") view.setAutoresizingMask(autoresizing(v, at));
        else return false;
        return true;
    }

    // The names are OR-ed together: ["flexibleWidth", "flexibleHeight"] sets both bits, repeated
    // names change nothing, and an empty list gives AutoresizingNone.
    unsigned autoresizing(const json& v, const std::string& at) const {
        static const std::map<std::string, unsigned> masks{
            {"flexibleLeftMargin", AutoresizingFlexibleLeftMargin},
            {"flexibleWidth", AutoresizingFlexibleWidth},
            {"flexibleRightMargin", AutoresizingFlexibleRightMargin},
            {"flexibleTopMargin", AutoresizingFlexibleTopMargin},
            {"flexibleHeight", AutoresizingFlexibleHeight},
            {"flexibleBottomMargin", AutoresizingFlexibleBottomMargin},
        };
        if (!v.is_array()) fail(at, "autoresizing is a list of names");
        unsigned mask = AutoresizingNone;
        for (auto& item : v) mask |= choice(item, at, masks);
        return mask;
    }

    bool applyLabel(Label& label, const std::string& key, const json& v, const std::string& at) {
        if (key == "text") label.setText(text(v, at));
        else if (key == "font") label.setFont(font(v, at));
        else if (key == "textColor") label.setTextColor(color(v, at));
        else if (key == "highlightedTextColor") label.setHighlightedTextColor(color(v, at));
        else if (key == "numberOfLines") label.setNumberOfLines(int(number(v, at)));
        else if (key == "shadowColor") label.setShadowColor(color(v, at));
        else if (key == "shadowOffset") label.setShadowOffset(size(v, at));
        else if (key == "textAlignment")
            label.setTextAlignment(choice<TextAlignment>(
                v, at,
                {{"left", TextAlignment::Left}, {"center", TextAlignment::Center}, {"right", TextAlignment::Right}}));
        else if (key == "lineBreakMode")
            label.setLineBreakMode(choice<LineBreak>(v, at,
                                                     {{"wordWrap", LineBreak::WordWrap},
                                                      {"charWrap", LineBreak::CharWrap},
                                                      {"clip", LineBreak::Clip},
                                                      {"truncateHead", LineBreak::TruncateHead},
                                                      {"truncateTail", LineBreak::TruncateTail},
                                                      {"truncateMiddle", LineBreak::TruncateMiddle}}));
        else return false;
        return true;
    }

    // Font, selected and enabled apply to the whole button; the other four keys exist once per
    // control state, named from the state's prefix.
    bool applyButton(Button& button, const std::string& key, const json& v, const std::string& at) {
        static const std::map<std::string, unsigned> prefixes{
            {"", ControlStateNormal}, {"highlighted", ControlStateHighlighted}, {"selected", ControlStateSelected}};
        // The comma expression calls the setter and then returns true.
        if (key == "font") return button.setTitleFont(font(v, at)), true;
        if (key == "selected") return button.setSelected(flag(v, at)), true;
        if (key == "enabled") return button.setEnabled(flag(v, at)), true;
        // With the empty prefix the base key stands as it is; otherwise its first letter is raised
        // and the prefix put in front, so "title" under "highlighted" becomes "highlightedTitle".
        // The prefix is captured by an init-capture because a structured binding cannot be
        // captured by name before C++20.
        for (auto& [prefix, state] : prefixes) {
            auto named = [&prefix = prefix](std::string base) {
                if (prefix.empty()) return base;
                base[0] = char(std::toupper(static_cast<unsigned char>(base[0])));
                return prefix + base;
            };
            if (key == named("title")) return button.setTitle(text(v, at), state), true;
            if (key == named("titleColor")) return button.setTitleColor(color(v, at), state), true;
            if (key == named("image")) return button.setImage(image(v, at), state), true;
            if (key == named("backgroundImage")) return button.setBackgroundImage(image(v, at), state), true;
        }
        return false;
    }

    // "redraw" has no name here, so ContentMode::Redraw cannot be chosen from a file.
    bool applyImageView(ImageView& view, const std::string& key, const json& v, const std::string& at) {
        if (key == "image") view.setImage(image(v, at));
        else if (key == "highlightedImage") view.setHighlightedImage(image(v, at));
        else if (key == "contentMode")
            view.setContentMode(choice<ContentMode>(v, at,
                                                    {{"scaleToFill", ContentMode::ScaleToFill},
                                                     {"scaleAspectFit", ContentMode::ScaleAspectFit},
                                                     {"scaleAspectFill", ContentMode::ScaleAspectFill},
                                                     {"center", ContentMode::Center},
                                                     {"top", ContentMode::Top},
                                                     {"bottom", ContentMode::Bottom},
                                                     {"left", ContentMode::Left},
                                                     {"right", ContentMode::Right},
                                                     {"topLeft", ContentMode::TopLeft},
                                                     {"topRight", ContentMode::TopRight},
                                                     {"bottomLeft", ContentMode::BottomLeft},
                                                     {"bottomRight", ContentMode::BottomRight}}));
        else return false;
        return true;
    }

    // Only these three keys are read for scroll views; everything else on them must be a common
    // property.
    bool applyScrollView(ScrollView& view, const std::string& key, const json& v, const std::string& at) {
        if (key == "contentSize") view.setContentSize(size(v, at));
        else if (key == "pagingEnabled") view.setPagingEnabled(flag(v, at));
        else if (key == "scrollEnabled") view.setScrollEnabled(flag(v, at));
        else return false;
        return true;
    }

    std::string file_;
    InterfaceOwner* owner_;
};

}  // namespace

namespace InterfaceFile {

// Parsing runs without exceptions, so bad JSON comes back as a discarded value and is reported
// through the reader with the same message form as every other error. The top must be an object
// with a "view" key.
std::shared_ptr<View> loadFromText(const std::string& text, InterfaceOwner* owner, const std::string& fileName) {
    Reader reader(fileName, owner);
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) reader.fail("(document)", "not valid JSON");
    if (!document.is_object() || !document.contains("view")) reader.fail("(document)", "no \"view\" at the top");
    return reader.build(document["view"], "view");
}

// The full path stands in every error message, including the one for a file that cannot be opened.
std::shared_ptr<View> load(const std::string& name, InterfaceOwner* owner) {
    std::string path = Paths::resourcesDir() + "/ui/" + name + ".json";
    std::ifstream in(path);
    if (!in) throw InterfaceFileError("interface file " + path + ": cannot be read");
    std::stringstream contents;
    contents << in.rdbuf();
    return loadFromText(contents.str(), owner, path);
}

// A later registration under the same name replaces the earlier factory for all loads that follow.
void registerViewClass(const std::string& className, ViewFactory factory) {
    factories()[className] = std::move(factory);
}

}  // namespace InterfaceFile

}  // namespace kit
