#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/StringDictionary.h"
#include "platform/RunLoop.h"
#include "platform/UrlLoader.h"
#include "platform/ui/ViewController.h"
#include "title/DownLoadItem.h"

namespace platform::ui {
class ImageView;
class Label;
class ProgressView;
}  // namespace platform::ui

// The first screen of every run and the root of the window: it asks the platform server for the version
// numbers of the six setting lists, downloads the changed lists from the game site one after the other,
// checks them, puts them in place under their list names and records the new versions; then it presents
// the title screen, which stays above it for the rest of the run.
class MaterialDLViewController : public platform::ui::ViewController, public platform::UrlConnectionDelegate {
  public:
    static constexpr const char* kInterfaceName = "MaterialDLViewController";
    static constexpr const char* kVersionRequestPath = "ios_app/download_file_version_request";
    static constexpr const char* kSettingFilesPath = "/files/appli_downloads/iosapp/settings/";
    static constexpr const char* kDownloadsFolder = "downloads";
    static constexpr const char* kVersionRequestKind = "12";
    static constexpr const char* kFileRequestKind = "13";
    static constexpr const char* kDownloadFileVersionKey = "download_file_version";
    static constexpr const char* kNetworkErrorTitle = "通信エラー";
    static constexpr const char* kNetworkErrorMessage =
        "通信エラーが発生しました。\n電波の良い場所で再度お試しください。";
    static constexpr const char* kNetworkErrorButton = "閉じる";
    // Seconds before the title screen follows.
    static constexpr double kTitleDelayAfterPass = 1.0;
    static constexpr double kTitleDelayNothingToDo = 0.5;
    static constexpr double kTitleDelayAfterAlert = 0.5;

    // One setting list: its key in the version answer and the user defaults, the name it is downloaded
    // under (in the URL and in the downloads folder) and the name the game screen reads it by.
    struct SettingFile {
        const char* versionKey;
        const char* downloadName;
        const char* listName;
    };
    static constexpr std::size_t kSettingFileCount = 6;
    // In table order, the order of queueing, checking, storing and renaming.
    static constexpr std::array<SettingFile, kSettingFileCount> kSettingFiles{{
        {"setting_file_version", "settings.txt", "settings_list.txt"},
        {"battle_bgm_conf_file_version", "battle_music_play_url.txt", "battle_keywords_list.txt"},
        {"album_bgm_conf_file_version", "album_music_play_url.txt", "album_keywords_list.txt"},
        {"stop_bgm_conf_file_version", "music_stop_url.txt", "stop_keywords_list.txt"},
        {"local_push_message_conf_file_version", "local_push_message.txt", "local_push_message_list.txt"},
        {"footerbar_conf_file_version", "footer_pattern_url.txt", "footer_pattern_list.txt"},
    }};
    // The overall switch first, then the six lists' keys in table order.
    static constexpr std::size_t kVersionCount = kSettingFileCount + 1;
    using Versions = std::array<std::optional<std::string>, kVersionCount>;
    static const std::array<const char*, kVersionCount>& versionKeys();

    // "downloads" inside the caches directory.
    static std::string downloadsDirectory();
    // The row whose download name this is; none for any other name, so no path is ever made of a name
    // that is not in the table.
    static std::optional<std::size_t> settingFileIndex(const std::string& downloadName);

    // Process-wide state of the download pass, one set for the whole run.
    struct PassState {
        std::string downloadRequestKind;
        Versions serverVersions;
        Versions storedVersions;
        std::array<bool, kSettingFileCount> downloadMarks{};
    };
    static PassState& passState();

    MaterialDLViewController();
    ~MaterialDLViewController() override;

    std::string className() const override { return "MaterialDLViewController"; }
    std::optional<bool> prefersStatusBarHidden() const override { return true; }

    void viewDidLoad() override;

    // Requests; each gives the started connection, which the screen keeps, or none.
    platform::UrlConnection* downloadVersionRequest();
    platform::UrlConnection* postFileDL(const DownLoadItem& item);

    // Connection delegate.
    void connectionDidReceiveResponse(const platform::UrlResponse& response) override;
    void connectionDidReceiveData(const platform::Bytes& chunk) override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const platform::UrlError& error) override;

    // The download pass.
    void addDownloadQueue();
    void downloadResorceFile();
    // True when the file at the path is missing, has no first line, or its first line begins with "<".
    static bool isDownloadError(const std::string& path);
    // The first line of a UTF-8 text after leading white space and line breaks; none for a text that is
    // not UTF-8 or holds nothing but white space.
    static std::optional<std::string> firstLine(const std::string& bytes);
    void networkErrorAllert();
    void returnToTitleAfterAlert();
    void appTopViewStart();

    // Properties, set by the creator before the view loads.
    const std::string& appId() const { return appId_; }
    void setAppId(std::string appId) { appId_ = std::move(appId); }
    const std::string& tvxPfUrl() const { return tvxPfUrl_; }
    void setTvxPfUrl(std::string url) { tvxPfUrl_ = std::move(url); }
    const std::string& siteUrl() const { return siteUrl_; }
    void setSiteUrl(std::string url) { siteUrl_ = std::move(url); }

    // Views of the interface file.
    platform::ui::ImageView* downloadBackView();
    platform::ui::Label* dlLabel();
    platform::ui::ProgressView* dlProgressView();

    // State of the pass in progress.
    const std::vector<std::string>& downloadFileList() const { return downloadFileList_; }
    const std::deque<DownLoadItem>& downloadQueue() const { return downloadQueue_; }
    std::uint32_t downloadFileCount() const { return downloadFileCount_; }
    std::uint32_t maxsize() const { return maxsize_; }

  private:
    void layoutViews();
    void hideStatusBar();
    void setProgressAndLabelAlpha(double alpha);
    platform::UrlConnection* openConnection(const platform::UrlRequest& request);
    platform::UrlRequest settingRequest(std::string url) const;
    void retireConnection();
    void handleVersionAnswer();
    void handleFileAnswer();
    void readVersions(const StringDictionary& answer);
    void chooseFiles();
    void chooseFile(std::size_t index);
    bool allListsPresent() const;
    void endDownloadPass();
    void moveDownloadedFiles();
    void storeVersions();
    void hideDataLoadingView();
    void presentTitleAfter(double seconds);

    std::string appId_;
    std::string tvxPfUrl_;
    std::string siteUrl_;
    platform::Bytes receivedData_;
    std::vector<std::string> downloadFileList_;
    std::deque<DownLoadItem> downloadQueue_;
    std::uint32_t downloadFileCount_ = 0;
    std::uint32_t maxsize_ = 0;
    std::unique_ptr<platform::UrlConnection> connection_;
    platform::TimerHandle titleTimer_;
};
