/*
 * Builds the tables that tie the keys of interface files to the setters of views: viewAttributes()
 * holds the keys for every class, builtInClasses() the makers and own keys of each built-in class.
 * An entry pairs a reader of InterfaceValues with a setter inside one closure. The closure reads
 * first and calls the setter only on success; otherwise it hands the reader's error text back and
 * leaves the view as it was. The downcast to the view class is unchecked, so an attribute may be
 * applied only to views of the class it was made for.
 */
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/InterfaceValues.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

using nlohmann::json;
using Error = InterfaceValues::Error;
using V = InterfaceValues;

namespace {

// An attribute of views of class T whose value the reader turns into a V for the setter (a member
// function of T or a function taking T& and V). The loader applies it only to views of its class.
template <typename T, typename Value, typename Setter>
InterfaceAttribute value(std::string key, Error (*read)(const json&, Value&), Setter set) {
    return {std::move(key), [read, set](View& view, const json& given) -> Error {
                // A reader may fill part of its output and then fail, so it writes to this local
                // and the view never sees a half-read value.
                Value parsed{};
                if (auto error = read(given, parsed))
                    return error;
                // std::invoke lets this one line serve both kinds of setter: a member pointer such
                // as &Label::setText, and a lambda that takes the view as its first argument.
                std::invoke(set, static_cast<T&>(view), std::move(parsed));
                return std::nullopt;
            }};
}

// The counterpart of value() for enums: the text is looked up in the table, and a text that is not
// in it gives an error listing the accepted names. The closure owns the table, because the callers
// build theirs as locals that are gone when the attribute is applied.
template <typename T, typename Enum>
InterfaceAttribute named(std::string key, std::map<std::string, Enum> names, void (T::*set)(Enum)) {
    return {std::move(key), [names = std::move(names), set](View& view, const json& given) -> Error {
                Enum parsed{};
                if (auto error = V::readName(given, names, parsed))
                    return error;
                (static_cast<T&>(view).*set)(parsed);
                return std::nullopt;
            }};
}

// One attribute can set several states: {"normal": "a", "selected": "b"} leads to two setter
// calls, and states left out of the object are not touched. The object is read in full before the
// first call, so a bad entry leaves the button unchanged.
InterfaceAttribute buttonStates(std::string key, void (Button::*set)(std::string, ControlState)) {
    return value<Button>(std::move(key), V::readStates,
                         [set](Button& button, std::map<ControlState, std::string> states) {
                             // The map arrives by value, so its texts can be moved out.
                             for (auto& [state, text] : states)
                                 (button.*set)(std::move(text), state);
                         });
}

std::vector<InterfaceAttribute> imageViewAttributes() {
    std::map<std::string, ContentMode> modes = {
        {"scaleToFill", ContentMode::ScaleToFill},
        {"scaleAspectFit", ContentMode::ScaleAspectFit},
        {"scaleAspectFill", ContentMode::ScaleAspectFill},
        {"redraw", ContentMode::Redraw},
        {"center", ContentMode::Center},
        {"top", ContentMode::Top},
        {"bottom", ContentMode::Bottom},
        {"left", ContentMode::Left},
        {"right", ContentMode::Right},
        {"topLeft", ContentMode::TopLeft},
        {"topRight", ContentMode::TopRight},
        {"bottomLeft", ContentMode::BottomLeft},
        {"bottomRight", ContentMode::BottomRight},
    };
    // The template arguments of named() are deduced from the setter and the table, so both must
    // use the same enum.
    return {value<ImageView>("image", V::readString, &ImageView::setImage),
            named("contentMode", std::move(modes), &ImageView::setContentMode)};
}

std::vector<InterfaceAttribute> buttonAttributes() {
    return {
        buttonStates("images", &Button::setImage),
        buttonStates("backgroundImages", &Button::setBackgroundImage),
        buttonStates("titles", &Button::setTitle),
        value<Button>("enabled", V::readBool, &Button::setEnabled),
        value<Button>("selected", V::readBool, &Button::setSelected),
        value<Button>("action", V::readString, &Button::setActionName),
    };
}

// The readers set different lower limits: a fontSize of 0 is refused, while a numberOfLines of 0
// passes, as it stands for as many lines as needed.
std::vector<InterfaceAttribute> labelAttributes() {
    std::map<std::string, TextAlignment> alignments = {
        {"left", TextAlignment::Left}, {"center", TextAlignment::Center}, {"right", TextAlignment::Right}};
    return {
        value<Label>("text", V::readString, &Label::setText),
        value<Label>("fontSize", V::readPositive, &Label::setFontSize),
        value<Label>("textColor", V::readColor, &Label::setTextColor),
        named("textAlignment", std::move(alignments), &Label::setTextAlignment),
        value<Label>("numberOfLines", V::readCount, &Label::setNumberOfLines),
    };
}

// A member pointer carries no default arguments, so setProgress needs the lambda, which leaves
// animated at false. The tint setters take an optional, but the reader yields a plain colour: a
// file can set a tint, and a null fails the load instead of clearing it.
std::vector<InterfaceAttribute> progressViewAttributes() {
    return {
        value<ProgressView>("progress", V::readUnitNumber,
                            [](ProgressView& view, double p) { view.setProgress(p); }),
        value<ProgressView>("progressTintColor", V::readColor, &ProgressView::setProgressTintColor),
        value<ProgressView>("trackTintColor", V::readColor, &ProgressView::setTrackTintColor),
    };
}

std::vector<InterfaceAttribute> activityIndicatorAttributes() {
    std::map<std::string, ActivityIndicatorStyle> styles = {
        {"whiteLarge", ActivityIndicatorStyle::WhiteLarge},
        {"white", ActivityIndicatorStyle::White},
        {"gray", ActivityIndicatorStyle::Gray}};
    return {
        named("style", std::move(styles), &ActivityIndicatorView::setStyle),
        value<ActivityIndicatorView>("hidesWhenStopped", V::readBool,
                                     &ActivityIndicatorView::setHidesWhenStopped),
        value<ActivityIndicatorView>(
            "animating", V::readBool,
            [](ActivityIndicatorView& view, bool on) { on ? view.startAnimating() : view.stopAnimating(); }),
    };
}

// The offset is not measured against the content size when it is set, so these two keys may be
// applied in either order. Its lambda is there for the default argument of setContentOffset.
std::vector<InterfaceAttribute> scrollViewAttributes() {
    return {
        value<ScrollView>("contentSize", V::readSize, &ScrollView::setContentSize),
        value<ScrollView>("contentOffset", V::readPoint,
                          [](ScrollView& view, Point offset) { view.setContentOffset(offset); }),
        value<ScrollView>("bounces", V::readBool, &ScrollView::setBounces),
        value<ScrollView>("bouncesZoom", V::readBool, &ScrollView::setBouncesZoom),
    };
}

// T needs a default constructor and must derive from View, since the std::function converts the
// new pointer to one to View.
template <typename T>
std::function<std::unique_ptr<View>()> maker() {
    return [] { return std::make_unique<T>(); };
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The readers are stricter than some setters: an alpha of 1.5 is an error here, although
// setAlpha alone would clamp it to 1.
const std::vector<InterfaceAttribute>& InterfaceFile::viewAttributes() {
    static const std::vector<InterfaceAttribute> attributes = {
        value<View>("outlet", V::readString, &View::setOutletName),
        value<View>("frame", V::readRect, &View::setFrame),
        value<View>("alpha", V::readUnitNumber, &View::setAlpha),
        value<View>("hidden", V::readBool, &View::setHidden),
        value<View>("tag", V::readInteger, &View::setTag),
        value<View>("userInteractionEnabled", V::readBool, &View::setUserInteractionEnabled),
        value<View>("backgroundColor", V::readColor, &View::setBackgroundColor),
        value<View>("cornerRadius", V::readNonNegative, &View::setCornerRadius),
        value<View>("transform", V::readScale, &View::setTransform),
        value<View>("autoresizing", V::readAutoresizing, &View::setAutoresizingMask),
    };
    return attributes;
}

// Each call builds a new map, so the caller owns its copy. View has an empty list because its keys
// come from viewAttributes().
std::map<std::string, InterfaceFile::ViewClass> InterfaceFile::builtInClasses() {
    return {
        {"View", {maker<View>(), {}}},
        {"ImageView", {maker<ImageView>(), imageViewAttributes()}},
        {"Button", {maker<Button>(), buttonAttributes()}},
        {"Label", {maker<Label>(), labelAttributes()}},
        {"ProgressView", {maker<ProgressView>(), progressViewAttributes()}},
        {"ActivityIndicatorView", {maker<ActivityIndicatorView>(), activityIndicatorAttributes()}},
        {"ScrollView", {maker<ScrollView>(), scrollViewAttributes()}},
    };
}

}  // namespace platform::ui
