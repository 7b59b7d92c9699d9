/*
 * Starts the server as a child, learns its addresses from the first line it prints, then reads its
 * request log and steers it with POSTed forms. The constructor reports no failure itself: when the
 * line is missing or is not a JSON object, the addresses stay empty, and running() tests for that.
 * The log is read from disk afresh on each call, so a result is a snapshot.
 */
#include "support/OperatorServerProcess.h"

#include <libsoup/soup.h>

#include <fstream>

namespace testsupport {

namespace {
// The server prints its addresses as soon as it listens.
constexpr double kStartSeconds = 15;
}  // namespace

OperatorServerProcess::OperatorServerProcess(const std::string& folder,
                                             const std::vector<std::string>& extraArguments)
    : logPath_(folder + "/requests.log") {
    std::vector<std::string> argv = {QUARLO_OPERATOR_SERVER_PATH, "--port-base", "0", "--log", logPath_};
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    process_ = std::make_unique<ChildProcess>(argv);
    const auto line = process_->readLine(kStartSeconds);
    if (!line)
        return;
    firstLine_ = *line;
    // With exceptions turned off, unreadable text gives a discarded value, which is_object()
    // rejects like any other non-object.
    const auto urls = nlohmann::json::parse(*line, nullptr, false);
    if (!urls.is_object())
        return;
    platformUrl_ = urls.value("platform", "");
    siteUrl_ = urls.value("site", "");
}

std::vector<nlohmann::json> OperatorServerProcess::requests() const {
    std::vector<nlohmann::json> lines;
    std::ifstream file(logPath_);
    for (std::string line; std::getline(file, line);) {
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        // A line that does not parse, such as one still being written, is passed over instead of
        // ending the read.
        if (parsed.is_object())
            lines.push_back(std::move(parsed));
    }
    return lines;
}

std::vector<std::string> OperatorServerProcess::requestLines() const {
    std::vector<std::string> lines;
    for (const auto& request : requests()) {
        const std::string path = request.value("path", "");
        // Tests for a prefix. The control requests this class sends itself, such as
        // "/__control/fault", would otherwise mix with those under test.
        if (path.rfind("/__control/", 0) != 0)
            lines.push_back(request.value("server", "") + " " + path);
    }
    return lines;
}

bool OperatorServerProcess::setFault(const std::string& path, const std::string& mode) {
    return control("fault", {{"path", path}, {"mode", mode}}).has_value();
}

nlohmann::json OperatorServerProcess::purchaseLedger() {
    const auto body = control("purchases", {});
    return body ? nlohmann::json::parse(*body, nullptr, false) : nlohmann::json();
}

std::optional<std::string> OperatorServerProcess::control(const std::string& action,
                                                          const std::map<std::string, std::string>& fields) {
    SoupSession* session = soup_session_new();
    // The table stores the pointers without copying. They belong to the caller's map, which
    // outlives the encoding below.
    GHashTable* form = g_hash_table_new(g_str_hash, g_str_equal);
    for (const auto& [key, value] : fields)
        g_hash_table_insert(form, const_cast<char*>(key.c_str()), const_cast<char*>(value.c_str()));
    // The message takes over the encoded form. It is null when the address cannot be parsed, as
    // when the server never started and platformUrl_ is empty.
    SoupMessage* message = soup_message_new_from_encoded_form(
        "POST", (platformUrl_ + "__control/" + action).c_str(), soup_form_encode_hash(form));
    g_hash_table_unref(form);
    // Blocks until the whole answer is read.
    GBytes* body = message ? soup_session_send_and_read(session, message, nullptr, nullptr) : nullptr;
    std::optional<std::string> answer;
    if (body && soup_message_get_status(message) == SOUP_STATUS_OK) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(body, &size));
        // An empty 200 body still counts as an answer, which setFault() relies on; its data
        // pointer may be null.
        answer = std::string(data ? data : "", size);
    }
    if (body)
        g_bytes_unref(body);
    if (message)
        g_object_unref(message);
    g_object_unref(session);
    return answer;
}

int OperatorServerProcess::stop() {
    return process_->terminate();
}

}  // namespace testsupport
