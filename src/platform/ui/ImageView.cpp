/*
 * Stores an image's name and content mode, reports a content change when either really changes,
 * and starts with touches switched off in both constructors.
 */
#include "platform/ui/ImageView.h"

#include <nlohmann/json.hpp>

#include "platform/ui/ImageResource.h"

namespace platform::ui {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::string name) {
    if (name == image_)
        return;
    image_ = std::move(name);
    changed(ViewChange::Content);
}

void ImageView::setContentMode(ContentMode mode) {
    if (mode == contentMode_)
        return;
    contentMode_ = mode;
    changed(ViewChange::Content);
}

void ImageView::describe(nlohmann::json& out) const {
    if (image_.empty())
        return;
    // The name is written even when no file is found, with a mark beside it, and the lookup runs
    // at each call.
    out["image"] = image_;
    if (!ImageResource::findPath(image_))
        out["imageMissing"] = true;
}

}  // namespace platform::ui
