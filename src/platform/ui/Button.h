#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

enum class ControlState { Normal = 0, Highlighted = 1, Selected = 2, Disabled = 3 };

// A button with an image, a background image and a title per state. A state without its own value
// shows the normal state's. A tap of an enabled button runs the action its interface file names (on the
// controller that binds it) and then every touch-up-inside action added in code.
class Button : public View {
  public:
    Button();
    explicit Button(const Rect& frame);

    std::string className() const override { return "Button"; }

    void setTitle(std::string title, ControlState state = ControlState::Normal);
    const std::string& title(ControlState state) const;
    void setImage(std::string name, ControlState state = ControlState::Normal);
    const std::string& image(ControlState state) const;
    void setBackgroundImage(std::string name, ControlState state = ControlState::Normal);
    const std::string& backgroundImage(ControlState state) const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // Disabled before highlighted before selected before normal.
    ControlState state() const;
    const std::string& currentTitle() const { return title(state()); }
    const std::string& currentImage() const { return image(state()); }
    const std::string& currentBackgroundImage() const { return backgroundImage(state()); }

    void addTouchUpInside(std::function<void()> action);
    void removeAllTouchUpInside() { actions_.clear(); }
    // The interface file's action name, looked up with ViewController::boundAction at each tap.
    const std::string& actionName() const { return actionName_; }
    void setActionName(std::string name) { actionName_ = std::move(name); }
    // Runs the actions as a tap does, also on a disabled button (the phone platform's sendActions).
    void sendTouchUpInside();

    // On an enabled button a touch highlights it and its end clears the highlight and fires; the touch
    // goes no further. A disabled button passes its touches on like a plain view.
    void touchesBegan(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;

    void describe(nlohmann::json& out) const override;

  private:
    using PerState = std::array<std::string, 4>;
    static const std::string& forState(const PerState& values, ControlState state);
    void set(PerState& values, std::string value, ControlState state);

    PerState titles_;
    PerState images_;
    PerState backgroundImages_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    std::string actionName_;
    std::vector<std::function<void()>> actions_;
};

}  // namespace platform::ui
