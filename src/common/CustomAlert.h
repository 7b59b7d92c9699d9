#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AlertCenter.h"

// A system alert that reports the chosen button to a callback instead of a delegate. The show operations
// also make the new alert the one program-wide current alert, which closeAlert dismisses; that is how the
// button-less loading notices ("データ取得中・・・" and the like) go away.
class CustomAlert : public std::enable_shared_from_this<CustomAlert> {
  public:
    using TapButton = std::function<void(CustomAlert& alert, int buttonIndex)>;

    // A message that begins with this text is the title screen's recovery prompt, shown left-aligned.
    static constexpr const char* kRecoveryPromptPrefix =
        "アプリの再インストールもしくは通信エラー等の影響により、アプリのデータが初期化されました。\nデータを"
        "復旧してプレイを継続する場合、データ復旧を押して下さい。\n\n【注意】\n初めからスタートした場合、プレ"
        "イ履歴、残ダイヤ等全て消失します。\n(ID:";

    // Makers: the alert is not shown yet. Button-less alerts carry the tag "1", the others "2".
    static std::shared_ptr<CustomAlert> initWithTitleMessage(const std::string& title,
                                                             const std::string& message);
    static std::shared_ptr<CustomAlert> initWithTitleMessageTapButtonOtherButtonTitle(
        const std::string& title, const std::string& message, TapButton tapButton,
        const std::string& otherTitle);
    static std::shared_ptr<CustomAlert> initWithTitleMessageTapButtonCancelButtonTitleOtherButtonTitle(
        const std::string& title, const std::string& message, TapButton tapButton,
        const std::string& cancelTitle, const std::string& otherTitle);

    // Program-wide: each makes a new alert, makes it the current alert and shows it. An earlier alert stays
    // on screen untouched.
    static void showAlertMessage(const std::string& title, const std::string& message);
    static void showAlertMessageTapButtonOtherButtonTitle(const std::string& title,
                                                          const std::string& message, TapButton tapButton,
                                                          const std::string& otherTitle);
    static void showAlertMessageTapButtonCancelButtonTitleOtherButtonTitle(const std::string& title,
                                                                           const std::string& message,
                                                                           TapButton tapButton,
                                                                           const std::string& cancelTitle,
                                                                           const std::string& otherTitle);
    // Dismisses the current alert without running its callback; nothing before the first show.
    static void closeAlert();
    static std::shared_ptr<CustomAlert> currentAlert();

    // Puts the alert on screen; the shown alert keeps itself alive until it goes.
    void show();
    // The platform's report of a tapped button.
    void alertViewClickedButtonAtIndex(int buttonIndex);

    void setAlertTag(const std::string& tag) { tag_ = tag; }
    const std::string& alertTag() const { return tag_; }
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::vector<std::string>& buttons() const { return buttons_; }
    // The id on screen once shown.
    std::optional<platform::AlertId> alertId() const { return alertId_; }

  private:
    CustomAlert(std::string title, std::string message, std::vector<std::string> buttons, std::string tag,
                TapButton tapButton);
    static void makeCurrent(std::shared_ptr<CustomAlert> alert);

    std::string title_;
    std::string message_;
    std::vector<std::string> buttons_;
    std::string tag_;
    TapButton tapButton_;
    std::optional<platform::AlertId> alertId_;
};
