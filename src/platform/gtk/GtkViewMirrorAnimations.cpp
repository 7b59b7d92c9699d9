#include "platform/gtk/GtkViewMirrorAnimations.h"

#include <algorithm>

#include "platform/ui/Animator.h"

namespace platform {

namespace {

double lerp(double from, double to, double t) {
    return from + (to - from) * t;
}

struct Interpolator {
    double t;
    ui::AnimatedValue operator()(const ui::Rect& a, const ui::Rect& b) const {
        return ui::Rect{lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.width, b.width, t),
                        lerp(a.height, b.height, t)};
    }
    ui::AnimatedValue operator()(double a, double b) const { return lerp(a, b, t); }
    ui::AnimatedValue operator()(const ui::Transform& a, const ui::Transform& b) const {
        return ui::Transform{lerp(a.sx, b.sx, t), lerp(a.sy, b.sy, t)};
    }
    ui::AnimatedValue operator()(const ui::Color& a, const ui::Color& b) const {
        return ui::Color{lerp(a.red, b.red, t), lerp(a.green, b.green, t), lerp(a.blue, b.blue, t),
                         lerp(a.alpha, b.alpha, t)};
    }
    template <typename A, typename B>
    ui::AnimatedValue operator()(const A&, const B& b) const {
        return b;
    }
};

}  // namespace

GtkViewMirrorAnimations::GtkViewMirrorAnimations() {
    observer_ =
        ui::Animator::shared().observe([this](const ui::AnimationRecord& record, ui::AnimationEvent event) {
            if (event == ui::AnimationEvent::Began)
                began(record);
            else
                ended(record);
        });
    // Animations that began before the mirror existed still show their remaining movement.
    for (const ui::AnimationRecord* record : ui::Animator::shared().active())
        began(*record);
}

void GtkViewMirrorAnimations::began(const ui::AnimationRecord& record) {
    for (const auto& change : record.changes) {
        if (!change.view)
            continue;
        Track track{record.id,        change.view,          record.startTime + record.delay,
                    record.endTime(), record.options.curve, change.from,
                    change.to};
        tracks_[{change.view.address(), change.property}] = std::move(track);
    }
}

void GtkViewMirrorAnimations::ended(const ui::AnimationRecord& record) {
    std::erase_if(tracks_,
                  [&](const auto& entry) { return entry.second.id == record.id || !entry.second.view; });
}

const GtkViewMirrorAnimations::Track* GtkViewMirrorAnimations::track(const ui::View& view,
                                                                     ui::AnimatedProperty property) const {
    const auto found = tracks_.find({&view, property});
    if (found == tracks_.end() || found->second.view.get() != &view)
        return nullptr;
    return &found->second;
}

double GtkViewMirrorAnimations::ease(ui::AnimationCurve curve, double share) {
    const double t = std::clamp(share, 0.0, 1.0);
    switch (curve) {
        case ui::AnimationCurve::Linear:
            return t;
        case ui::AnimationCurve::EaseIn:
            return t * t;
        case ui::AnimationCurve::EaseOut:
            return 1 - (1 - t) * (1 - t);
        case ui::AnimationCurve::EaseInOut:
            break;
    }
    return t * t * (3 - 2 * t);
}

ui::AnimatedValue GtkViewMirrorAnimations::interpolate(const ui::AnimatedValue& from,
                                                       const ui::AnimatedValue& to, double t) {
    return std::visit(Interpolator{t}, from, to);
}

template <typename T>
T GtkViewMirrorAnimations::shown(const ui::View& view, ui::AnimatedProperty property, double now,
                                 T model) const {
    const Track* moving = track(view, property);
    if (!moving || now >= moving->end)
        return model;
    const double length = moving->end - moving->begin;
    const double share = length > 0 ? (now - moving->begin) / length : 1;
    const ui::AnimatedValue value = interpolate(moving->from, moving->to, ease(moving->curve, share));
    const T* typed = std::get_if<T>(&value);
    return typed ? *typed : model;
}

ui::Rect GtkViewMirrorAnimations::frame(const ui::View& view, double now) const {
    return shown(view, ui::AnimatedProperty::Frame, now, view.frame());
}

double GtkViewMirrorAnimations::alpha(const ui::View& view, double now) const {
    return shown(view, ui::AnimatedProperty::Alpha, now, view.alpha());
}

ui::Transform GtkViewMirrorAnimations::transform(const ui::View& view, double now) const {
    return shown(view, ui::AnimatedProperty::Transform, now, view.transform());
}

ui::Color GtkViewMirrorAnimations::backgroundColor(const ui::View& view, double now) const {
    return shown(view, ui::AnimatedProperty::BackgroundColor, now, view.backgroundColor());
}

bool GtkViewMirrorAnimations::movesBackground(const ui::View& view, double now) const {
    const Track* moving = track(view, ui::AnimatedProperty::BackgroundColor);
    return moving && now < moving->end;
}

}  // namespace platform
