/*
 * Takes a test from nothing to the game screen, then offers lookups on the driver's answers and
 * the server's log. Both ways in share startWith and differ only in the button they tap. The
 * lookups depend on the server and driver it has started, except queryValue and audioActions,
 * which work on their arguments alone.
 */
#include "e2e/support/GameScreenFixture.h"

namespace e2e {

using nlohmann::json;

void GameScreenFixture::startGame(const std::vector<std::string>& onTitleScreen,
                                  const std::vector<std::string>& serverArguments) {
    startWith(onTitleScreen, serverArguments, "nextButton");
}

void GameScreenFixture::startTransfer() {
    startWith({}, {}, "transferButton");
}

void GameScreenFixture::startWith(const std::vector<std::string>& onTitleScreen,
                                  const std::vector<std::string>& serverArguments,
                                  const std::string& button) {
    // An ASSERT inside a helper leaves only that helper. The wrapper passes the failure on, so no
    // driver is started against a server that did not come up.
    ASSERT_NO_FATAL_FAILURE(startServer(serverArguments));
    startDriver();
    ASSERT_NO_FATAL_FAILURE(reachTitleButtons());
    // These commands run while the title screen is still in front, before the button is tapped.
    for (const auto& line : onTitleScreen) {
        const json answer = driver().command(line);
        ASSERT_TRUE(answer.value("ok", false)) << line << ": " << answer.dump();
    }
    const json tap = driver().command("tap " + button);
    ASSERT_TRUE(tap.value("ok", false)) << tap.dump();
    const json tree = driver().command("tree");
    ASSERT_EQ(Answers::frontScreen(tree), "TavrineViewController") << tree.dump();
    driver().command("events");
}

json GameScreenFixture::navigate(const std::string& url, const std::string& type) {
    const json answer = driver().command("navigate " + url + " " + type);
    EXPECT_TRUE(answer.value("ok", false)) << url << ": " << answer.dump();
    return answer;
}

std::string GameScreenFixture::linkContaining(const std::string& text) {
    const json answer = driver().command("links");
    for (const auto& link : answer.value("links", json::array())) {
        const std::string url = link.value("url", "");
        if (url.find(text) != std::string::npos)
            return url;
    }
    // This marks the test as failed but does not stop it, so the caller goes on with an empty URL.
    ADD_FAILURE() << "no link with " << text << " on the page: " << answer.dump();
    return "";
}

std::string GameScreenFixture::gameUrl() {
    // The first web view flagged as the game wins; having none gives "" without failing the test.
    for (const auto& view : driver().command("web").value("webViews", json::array())) {
        if (view.value("game", false))
            return view.value("url", "");
    }
    return "";
}

std::vector<std::string> GameScreenFixture::pageAndNativeLines() {
    std::vector<std::string> lines;
    for (const auto& line : requests()) {
        // rfind from position 0 is a starts-with test. Only the site server's files and images are
        // left out; the same paths on another server would stay in the list.
        if (line.rfind("site /files/", 0) != 0 && line.rfind("site /img/", 0) != 0)
            lines.push_back(line);
    }
    return lines;
}

std::vector<json> GameScreenFixture::requestsTo(const std::string& pathStart) {
    std::vector<json> found;
    for (const auto& request : server().requests()) {
        // Matches the start of the path, so a query may follow, and a longer path with the same
        // beginning is taken too; countRequests matches the end instead.
        if (request.value("path", "").rfind(pathStart, 0) == 0)
            found.push_back(request);
    }
    return found;
}

std::string GameScreenFixture::queryValue(const std::string& path, const std::string& key) {
    const auto query = path.find('?');
    if (query == std::string::npos)
        return "";
    // For "/p?a=1&b=22" and key "b", at is 3 and end is 6, giving "a=1"; then at is 7 and end is
    // 11, giving "b=22" and the result "22". Without a match at becomes 12, past the size of 11,
    // and the loop stops.
    for (std::size_t at = query + 1; at <= path.size();) {
        const auto end = std::min(path.find('&', at), path.size());
        const std::string item = path.substr(at, end - at);
        // Comparing with the "=" included keeps key "b" from matching "bc=1". The value is
        // returned as it stands in the path, with no percent-decoding, and an empty value looks
        // the same as a missing key.
        if (item.rfind(key + "=", 0) == 0)
            return item.substr(key.size() + 1);
        at = end + 1;
    }
    return "";
}

std::vector<std::string> GameScreenFixture::audioActions(const json& events) {
    std::vector<std::string> actions;
    for (const auto& event : Answers::events(events, "audio"))
        actions.push_back(event.value("action", "") + " " + event.value("track", ""));
    return actions;
}

}  // namespace e2e
