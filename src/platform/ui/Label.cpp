/*
 * Holds a label's text and style. Every setter takes the same path: an equal value returns at
 * once, a new one is stored and then reported as a Content change, so observers read the new value
 * and hear nothing of repeats.
 */
#include "platform/ui/Label.h"

#include <nlohmann/json.hpp>

namespace platform::ui {

Label::Label() {
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void Label::setText(std::string text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    changed(ViewChange::Content);
}

void Label::setFontSize(double size) {
    if (size == fontSize_)
        return;
    fontSize_ = size;
    changed(ViewChange::Content);
}

void Label::setTextColor(const Color& color) {
    if (color == textColor_)
        return;
    textColor_ = color;
    changed(ViewChange::Content);
}

void Label::setTextAlignment(TextAlignment alignment) {
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    changed(ViewChange::Content);
}

void Label::setNumberOfLines(int lines) {
    if (lines == numberOfLines_)
        return;
    numberOfLines_ = lines;
    changed(ViewChange::Content);
}

// An empty text adds no key, so a reader must take a missing "text" as empty.
void Label::describe(nlohmann::json& out) const {
    if (!text_.empty())
        out["text"] = text_;
}

}  // namespace platform::ui
