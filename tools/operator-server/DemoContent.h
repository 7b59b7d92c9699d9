#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

using PageVars = std::map<std::string, std::string>;

// The demo content under content/: the setting files, the version numbers and the page templates. Files
// are read on every request, so edited content shows without a restart.
class DemoContent {
  public:
    explicit DemoContent(std::string directory) : directory_(std::move(directory)) {}

    std::optional<std::string> readFile(const std::string& relativePath) const;
    // Only the six setting files the app downloads are served; any other name has no file.
    std::optional<std::string> settingFile(const std::string& downloadName) const;
    std::optional<nlohmann::json> versions() const;

    // A page from content/pages/<name>.html inside the common layout. "{{key}}" takes the HTML-escaped
    // value of vars[key] ("" when missing), "{{{key}}}" the value as it is.
    std::optional<std::string> renderPage(const std::string& name, const PageVars& vars) const;
    static std::string fillTemplate(const std::string& text, const PageVars& vars);

    // Which game features the demo player has unlocked, and whether the app is in review: "demo" (all but
    // the collection sheet and the avatar gacha), "all", "review" (all, in review) or "none". Every native
    // answer carries them, since the app resets every flag an answer leaves out.
    enum class Release { Demo, All, Review, None };
    static std::optional<Release> parseRelease(const std::string& mode);
    void setRelease(Release release) { release_ = release; }
    // The mode a reset returns to: the one of the command line.
    void markReleaseBaseline() { baselineRelease_ = release_; }
    void resetRelease() { release_ = baselineRelease_; }
    nlohmann::json releaseFlags() const;
    std::string nextChargeId();

  private:
    std::string directory_;
    unsigned chargeSerial_ = 0;
    Release release_ = Release::Demo;
    Release baselineRelease_ = Release::Demo;
};
