/*
 * Brings the setting lists in the caches folder up to date before the title screen appears. The
 * version answer is compared with the stored versions, and the files that differ are queued and
 * fetched one at a time through a single connection and buffer. After the last file the marked
 * downloads are checked; if they are all good, they replace the lists and the new versions are
 * stored. Whether the pass succeeds or not, a timer then leads to the title screen, and a network
 * error gets there through its alert. The request kind in the shared pass state tells which answer
 * has arrived.
 */
#include "title/MaterialDLViewController.h"

#include <filesystem>
#include <system_error>

#include "app/AppDelegate.h"
#include "common/CustomAlert.h"
#include "net/WebAccessUtil.h"
#include "platform/ApplicationHost.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Window.h"
#include "title/AppTopViewController.h"
#include "title/QueueAdditions.h"

using platform::ui::Rect;
using platform::ui::Transform;

namespace {

// Frames of one device; a view without a frame here keeps the one of the interface file.
struct DownloadLayout {
    Rect background;
    // An empty optional means the view is left alone by layoutViews(), not that it gets an empty
    // frame.
    std::optional<Rect> label;
    std::optional<Rect> progress;
    std::optional<Transform> progressTransform;
};

constexpr double kTallPhoneFrameHeight = 568;
// The bar is 2 high and scaled by 3 in height, so it is drawn 6 high on a tablet.
const DownloadLayout kTabletLayout{
    {0, 0, 768, 1024}, Rect{0, 0, 768, 1024}, Rect{170, 580, 430, 2}, Transform::scale(1, 3)};
const DownloadLayout kTallPhoneLayout{{0, 0, 320, 568}, std::nullopt, std::nullopt, std::nullopt};
const DownloadLayout kPhoneLayout{{0, 0, 320, 480}, std::nullopt, std::nullopt, std::nullopt};

// The pass state lives in this slot and not in the screen, so a new screen finds the values of the
// previous one until it overwrites them.
constinit platform::ProgramSlot<MaterialDLViewController::PassState> passStateSlot;

const platform::ui::Color kProgressTint = platform::ui::Color::rgba(1.0, 0.5, 0.706, 1.0);

// A download lands under its download name and becomes a list just by the later rename to
// listPath(), so a bad answer does not overwrite a working list.
std::string downloadPath(std::size_t index) {
    return MaterialDLViewController::downloadsDirectory() + "/" +
           MaterialDLViewController::kSettingFiles[index].downloadName;
}

std::string listPath(std::size_t index) {
    return MaterialDLViewController::downloadsDirectory() + "/" +
           MaterialDLViewController::kSettingFiles[index].listName;
}

bool fileExists(const std::string& path) {
    // With the error code a failed lookup reads as a missing file instead of throwing.
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

}  // namespace

const std::array<const char*, MaterialDLViewController::kVersionCount>&
MaterialDLViewController::versionKeys() {
    static const auto keys = [] {
        // Slot 0 is the overall version and slot i + 1 belongs to setting file i. The server and
        // stored versions use the same order, while the download marks are indexed by i itself.
        std::array<const char*, kVersionCount> all{kDownloadFileVersionKey};
        for (std::size_t i = 0; i < kSettingFileCount; ++i)
            all[i + 1] = kSettingFiles[i].versionKey;
        return all;
    }();
    return keys;
}

std::string MaterialDLViewController::downloadsDirectory() {
    return platform::current().paths.cachesDirectory + "/" + kDownloadsFolder;
}

// An unknown name gives no index, which callers have to handle before they touch the table.
std::optional<std::size_t> MaterialDLViewController::settingFileIndex(const std::string& downloadName) {
    for (std::size_t i = 0; i < kSettingFileCount; ++i)
        if (downloadName == kSettingFiles[i].downloadName)
            return i;
    return std::nullopt;
}

MaterialDLViewController::PassState& MaterialDLViewController::passState() {
    return passStateSlot.get();
}

MaterialDLViewController::MaterialDLViewController() : platform::ui::ViewController(kInterfaceName) {}

MaterialDLViewController::~MaterialDLViewController() = default;

platform::ui::ImageView* MaterialDLViewController::downloadBackView() {
    // The outlet may be null, so callers test it before use; the same goes for the label and the
    // progress bar.
    return outlet<platform::ui::ImageView>("downloadBackView");
}

platform::ui::Label* MaterialDLViewController::dlLabel() {
    return outlet<platform::ui::Label>("dlLabel");
}

platform::ui::ProgressView* MaterialDLViewController::dlProgressView() {
    return outlet<platform::ui::ProgressView>("dlProgressView");
}

// ---- View load and layout ----

void MaterialDLViewController::viewDidLoad() {
    // The status bar goes first, because layoutViews() reads the window's application frame height
    // and compares it exactly with 568.
    hideStatusBar();
    // Label and bar stay invisible until downloadResorceFile() starts the downloads, so a pass
    // with nothing to do does not show them.
    setProgressAndLabelAlpha(0);
    if (platform::ui::ProgressView* progress = dlProgressView()) {
        progress->setProgress(0);
        progress->setProgressTintColor(kProgressTint);
    }
    layoutViews();
    // Made before the first request, since the file answers are written into this folder.
    platform::Files::makeDirectories(downloadsDirectory());
    // When no connection opens, no callback will follow, so the alert has to be raised here for
    // the screen to lead on.
    if (!downloadVersionRequest())
        networkErrorAllert();
}

void MaterialDLViewController::hideStatusBar() {
    if (platform::ApplicationHost* host = platform::current().applicationHost)
        host->setStatusBarHidden(true);
    if (platform::ui::Window* shownIn = window())
        shownIn->setStatusBarHidden(true);
}

void MaterialDLViewController::layoutViews() {
    const platform::Services& services = platform::current();
    // The screen height stands in until there is a window.
    double frameHeight = services.deviceProfile.screenSize.height;
    if (platform::ui::Window* shownIn = window())
        frameHeight = shownIn->applicationFrame().height;
    // A device that is not a phone takes the tablet frames whatever its height; a phone needs a
    // height of exactly 568 for the tall ones, and other heights fall to the 480 layout.
    const DownloadLayout& layout = services.deviceProfile.idiom != platform::DeviceIdiom::Phone
                                       ? kTabletLayout
                                   : frameHeight == kTallPhoneFrameHeight ? kTallPhoneLayout
                                                                          : kPhoneLayout;
    if (platform::ui::ImageView* background = downloadBackView())
        background->setFrame(layout.background);
    if (platform::ui::Label* label = dlLabel(); label && layout.label)
        label->setFrame(*layout.label);
    platform::ui::ProgressView* progress = dlProgressView();
    if (!progress)
        return;
    // The frame is set before the transform, so its 430 by 2 describe the bar before scaling.
    if (layout.progress)
        progress->setFrame(*layout.progress);
    if (layout.progressTransform)
        progress->setTransform(*layout.progressTransform);
}

void MaterialDLViewController::setProgressAndLabelAlpha(double alpha) {
    if (platform::ui::ProgressView* progress = dlProgressView())
        progress->setAlpha(alpha);
    if (platform::ui::Label* label = dlLabel())
        label->setAlpha(alpha);
}

// ---- Requests ----

platform::UrlRequest MaterialDLViewController::settingRequest(std::string url) const {
    platform::UrlRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.headers = {{"User-Agent", WebAccessUtil::getDefaultUserAgentString() +
                                          WebAccessUtil::getCustomUserAgentString(appId_)}};
    return request;
}

platform::UrlConnection* MaterialDLViewController::openConnection(const platform::UrlRequest& request) {
    platform::UrlLoader* loader = platform::current().urlLoader;
    // The new connection replaces the one held here, so a connection that is still calling back
    // must have been retired before. Without a loader the result is null, which callers treat as a
    // network error.
    connection_ = loader ? loader->openConnection(request, *this) : nullptr;
    return connection_.get();
}

platform::UrlConnection* MaterialDLViewController::downloadVersionRequest() {
    // Set before the connection opens, because connectionDidFinishLoading() picks the handler by
    // this kind.
    passState().downloadRequestKind = kVersionRequestKind;
    platform::UrlRequest request = settingRequest(tvxPfUrl_ + kVersionRequestPath);
    request.body = "app_id=" + appId_;
    return openConnection(request);
}

platform::UrlConnection* MaterialDLViewController::postFileDL(const DownLoadItem& item) {
    passState().downloadRequestKind = kFileRequestKind;
    // The address names only a file of the table, whatever the item carries.
    const auto index = settingFileIndex(item.fileName());
    // A name outside the table sends nothing; the null result makes downloadResorceFile() raise
    // the network alert.
    if (!index)
        return nullptr;
    return openConnection(settingRequest(siteUrl_ + kSettingFilesPath + kSettingFiles[*index].downloadName));
}

// A connection is released on a later turn, never inside its own callback.
void MaterialDLViewController::retireConnection() {
    if (!connection_)
        return;
    // The move leaves connection_ null at once, so the next request can take the member while the
    // finished connection waits for its release. The pointer is shared so that the closure can be
    // copied.
    std::shared_ptr<platform::UrlConnection> finished(std::move(connection_));
    if (platform::RunLoop* loop = platform::current().runLoop)
        loop->post([finished] {});
}

void MaterialDLViewController::connectionDidReceiveResponse(const platform::UrlResponse& response) {
    platform::startBuffer(receivedData_, response);
}

void MaterialDLViewController::connectionDidReceiveData(const platform::Bytes& chunk) {
    // The answer may come in several pieces, and the handlers read the buffer once loading has
    // finished.
    receivedData_ += chunk;
}

void MaterialDLViewController::connectionDidFinishLoading() {
    // Retired first, because a handler may open the next connection and would otherwise destroy
    // this one in the middle of its callback.
    retireConnection();
    if (passState().downloadRequestKind == kVersionRequestKind)
        handleVersionAnswer();
    else if (passState().downloadRequestKind == kFileRequestKind)
        handleFileAnswer();
}

void MaterialDLViewController::connectionDidFailWithError(const platform::UrlError& error) {
    // One failed request ends the pass: the files still queued are not asked for, and no version
    // is stored.
    retireConnection();
    networkErrorAllert();
}

// ---- Version answer ----

void MaterialDLViewController::handleVersionAnswer() {
    PassState& state = passState();
    // The marks outlive the screen, so those of an earlier pass would otherwise be checked again
    // at the end of this one.
    state.downloadMarks.fill(false);
    const auto answer = WebAccessUtil::parseReceiveData(receivedData_);
    if (!answer) {
        networkErrorAllert();
        return;
    }
    readVersions(*answer);
    downloadFileList_.clear();
    const auto& server = state.serverVersions[0];
    const auto& stored = state.storedVersions[0];
    // An equal overall version is not enough, since the lists may be gone from the caches. With
    // "5" on both sides and one list missing, the pass goes on and chooseFiles() takes every file.
    if (server && stored && *server == *stored && allListsPresent()) {
        hideDataLoadingView();
        presentTitleAfter(kTitleDelayNothingToDo);
        return;
    }
    chooseFiles();
    downloadQueue_.clear();
    downloadFileCount_ = 0;
    addDownloadQueue();
    // Fixed while the queue is still full, because the progress divides by it as the queue
    // shrinks.
    maxsize_ = static_cast<std::uint32_t>(downloadQueue_.size());
    hideDataLoadingView();
    // The queue may be empty here, when the overall version changed but no list did; the call then
    // goes straight to the end of the pass, which stores the new overall version.
    downloadResorceFile();
}

void MaterialDLViewController::readVersions(const StringDictionary& answer) {
    PassState& state = passState();
    const platform::UserDefaults* defaults = platform::current().userDefaults;
    for (std::size_t i = 0; i < kVersionCount; ++i) {
        const auto found = answer.find(versionKeys()[i]);
        // An absent version stays apart from an empty one: it counts as different in
        // chooseFiles(), and storeVersions() removes its key.
        state.serverVersions[i] =
            found == answer.end() ? std::nullopt : std::optional<std::string>(found->second);
        state.storedVersions[i] = defaults ? defaults->stringForKey(versionKeys()[i]) : std::nullopt;
    }
}

// Everything when the overall version is unchanged (a list is missing then) or was never stored; else
// each list whose version differs, an absent version counting as different.
void MaterialDLViewController::chooseFiles() {
    const PassState& state = passState();
    const auto& server = state.serverVersions[0];
    const auto& stored = state.storedVersions[0];
    // With an overall version of "5" against a stored "4" this is false, and the lists decide one
    // by one: "2" against "2" is skipped, "3" against "2" is chosen.
    const bool all = (server && stored && *server == *stored) || !stored || stored->empty();
    for (std::size_t i = 0; i < kSettingFileCount; ++i) {
        const auto& serverVersion = state.serverVersions[i + 1];
        const auto& storedVersion = state.storedVersions[i + 1];
        if (all || !serverVersion || !storedVersion || *serverVersion != *storedVersion)
            chooseFile(i);
    }
}

void MaterialDLViewController::chooseFile(std::size_t index) {
    downloadFileList_.emplace_back(kSettingFiles[index].downloadName);
    // The mark is what endDownloadPass() checks; a file queued without it would go through the
    // pass unchecked.
    passState().downloadMarks[index] = true;
}

// A list that a download could not have put in place (damaged: empty, no text, a folder) counts as
// missing, so that the lists are downloaded again as after a purge of the caches, instead of the damaged
// one reading as empty until the next change of versions.
bool MaterialDLViewController::allListsPresent() const {
    for (std::size_t i = 0; i < kSettingFileCount; ++i)
        if (!fileExists(listPath(i)) || isDownloadError(listPath(i)))
            return false;
    return true;
}

void MaterialDLViewController::addDownloadQueue() {
    for (const std::string& name : downloadFileList_)
        QueueAdditions::enqueue(downloadQueue_, DownLoadItem::file(name));
}

// ---- Downloads ----

void MaterialDLViewController::downloadResorceFile() {
    // Each finished file comes back here through handleFileAnswer(), so the files load strictly
    // one after another and the empty queue is what ends the pass.
    setProgressAndLabelAlpha(1);
    if (!downloadQueue_.empty()) {
        // The item stays at the front while its file loads, since handleFileAnswer() takes the
        // name from there.
        if (!postFileDL(downloadQueue_.front()))
            networkErrorAllert();
        return;
    }
    endDownloadPass();
}

void MaterialDLViewController::handleFileAnswer() {
    // An answer nobody waits for ends the pass rather than leaving the screen without a way on.
    if (downloadQueue_.empty()) {
        endDownloadPass();
        return;
    }
    if (const auto index = settingFileIndex(downloadQueue_.front().fileName())) {
        const std::string path = downloadPath(*index);
        std::error_code ignored;
        // The old download goes first, so if the write fails the file is missing and counts as an
        // error, instead of an earlier download passing for the new one.
        std::filesystem::remove(path, ignored);
        platform::Files::writeAtomically(path, receivedData_);
    }
    ++downloadFileCount_;
    // The second of four files sets the bar to 2 / 4 = 0.5. The test for a size above 0 keeps the
    // division valid.
    if (platform::ui::ProgressView* progress = dlProgressView(); progress && maxsize_ > 0)
        progress->setProgress(static_cast<float>(downloadFileCount_) / static_cast<float>(maxsize_), true);
    // Removed just after the file is written, and before the next request reads the new front.
    QueueAdditions::dequeue(downloadQueue_);
    downloadResorceFile();
}

// ---- Validation ----

// The whole text must be UTF-8, as it is read as one text before it is scanned.
std::optional<std::string> MaterialDLViewController::firstLine(const std::string& bytes) {
    // One invalid byte anywhere rejects the text, even when the first line itself could be read.
    if (!platform::Text::isValidUtf8(bytes))
        return std::nullopt;
    auto lines = platform::Text::scanLines(bytes);
    if (lines.empty())
        return std::nullopt;
    return std::move(lines.front());
}

bool MaterialDLViewController::isDownloadError(const std::string& path) {
    const auto bytes = platform::Files::read(path);
    // A file that cannot be read counts as an error, so a marked download that was not written
    // fails the pass.
    if (!bytes)
        return true;
    const auto line = firstLine(*bytes);
    // A first line starting with '<' is taken for a page of markup sent in place of a list.
    return !line || line->front() == '<';
}

// ---- End of the pass ----

void MaterialDLViewController::endDownloadPass() {
    platform::Files::makeDirectories(downloadsDirectory());
    bool failed = false;
    // One bad file among the marked ones holds back the whole set: no list is replaced and no
    // version is stored, so the next pass compares with the old versions again.
    for (std::size_t i = 0; i < kSettingFileCount; ++i)
        if (passState().downloadMarks[i] && isDownloadError(downloadPath(i)))
            failed = true;
    if (!failed) {
        // The lists go in place before their versions are recorded: a run that ends between the two then
        // downloads again instead of keeping old lists under new versions.
        moveDownloadedFiles();
        storeVersions();
    }
    // The title follows after a failed pass as well, with the lists as they were.
    presentTitleAfter(kTitleDelayAfterPass);
}

// Every downloaded file present replaces its list, also one left by an earlier pass; each is checked
// first, so an error page left from an earlier pass never becomes a list.
void MaterialDLViewController::moveDownloadedFiles() {
    for (std::size_t i = 0; i < kSettingFileCount; ++i) {
        const std::string from = downloadPath(i);
        if (!fileExists(from) || isDownloadError(from))
            continue;
        std::error_code ignored;
        // The rename replaces an existing list and takes the download away. If it fails, the old
        // list stays and no error is reported.
        std::filesystem::rename(from, listPath(i), ignored);
    }
}

void MaterialDLViewController::storeVersions() {
    platform::UserDefaults* defaults = platform::current().userDefaults;
    if (!defaults)
        return;
    const PassState& state = passState();
    for (std::size_t i = 0; i < kVersionCount; ++i) {
        // A version the server did not send is removed rather than kept, so its list counts as
        // different in the next comparison.
        if (state.serverVersions[i])
            defaults->setString(versionKeys()[i], *state.serverVersions[i]);
        else
            defaults->removeObjectForKey(versionKeys()[i]);
    }
    defaults->synchronize();
}

// ---- Alerts and the title screen ----

void MaterialDLViewController::hideDataLoadingView() {
    // Called on both the normal and the error paths, so the loading view does not stay over the
    // screen or the alert.
    if (AppDelegate* delegate = AppDelegate::sharedDelegate())
        delegate->hideDataLoadingView();
}

void MaterialDLViewController::networkErrorAllert() {
    hideDataLoadingView();
    // The alert has one button, and its tap is what starts the timer to the title; until then the
    // screen waits.
    CustomAlert::showAlertMessageTapButtonOtherButtonTitle(
        kNetworkErrorTitle, kNetworkErrorMessage,
        guarded([this](CustomAlert&, int) { returnToTitleAfterAlert(); }), kNetworkErrorButton);
}

void MaterialDLViewController::returnToTitleAfterAlert() {
    presentTitleAfter(kTitleDelayAfterAlert);
}

void MaterialDLViewController::presentTitleAfter(double seconds) {
    platform::RunLoop* loop = platform::current().runLoop;
    // Without a run loop no timer can be set, and the title screen is not presented.
    if (!loop)
        return;
    // The handle is kept in a member, so a later call replaces the earlier handle.
    titleTimer_ = platform::TimerHandle(*loop, loop->addTimer(seconds, [this] { appTopViewStart(); }));
}

void MaterialDLViewController::appTopViewStart() {
    // The title screen gets the same id and addresses this screen was given, as it needs them for
    // its own requests and for the game screen.
    auto title = std::make_unique<AppTopViewController>();
    title->setAppId(appId_);
    title->setTvxPfUrl(tvxPfUrl_);
    title->setSiteUrl(siteUrl_);
    presentViewController(std::move(title), false);
}
