/*
 * Decodes purchase bodies, hands out scripted answers and keeps the record of charges. Scripts are
 * parsed as a whole, queued separately for reports and notices, and used up from the front, one
 * per take. The baselines are copies of those queues, so markBaseline must run after the starting
 * script is set and before any answer is taken. The charge record is separate from the queues and
 * survives a reset.
 */
#include "PurchaseDesk.h"

#include <sstream>

#include <glib.h>

namespace {

const std::map<std::string, PurchaseDesk::Answer::Kind>& plainAnswers() {
    using Kind = PurchaseDesk::Answer::Kind;
    static const std::map<std::string, Kind> table = {
        {"normal", Kind::Normal}, {"empty", Kind::Empty}, {"hang", Kind::Hang}, {"refuse", Kind::Refuse}};
    return table;
}

// Items must match exactly, without surrounding blanks. "status:500" gives Status with the value
// "500", while "status:" has no value and cannot be read. The value is kept as text and not
// checked here.
std::optional<PurchaseDesk::Answer> parseAnswer(const std::string& item) {
    using Kind = PurchaseDesk::Answer::Kind;
    if (auto plain = plainAnswers().find(item); plain != plainAnswers().end())
        return PurchaseDesk::Answer{plain->second, ""};
    for (const auto& [prefix, kind] :
         {std::pair{"status:", Kind::Status}, std::pair{"result:", Kind::Result}}) {
        const std::string start = prefix;
        if (item.rfind(start, 0) == 0 && item.size() > start.size())
            return PurchaseDesk::Answer{kind, item.substr(start.size())};
    }
    return std::nullopt;
}

std::optional<nlohmann::json> jsonObject(const std::string& text) {
    // Exceptions are turned off, so malformed text yields a discarded value. Arrays and plain
    // values are turned down as well.
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<nlohmann::json> PurchaseDesk::readSendData(const std::string& body) {
    const std::string key = "send_data=";
    if (body.rfind(key, 0) != 0)
        return std::nullopt;
    const std::string data = body.substr(key.size());
    // "{" is not a Base64 character, so it reliably tells plain JSON from the encoded form.
    if (!data.empty() && data.front() == '{')
        return jsonObject(data);
    std::string text;
    for (char c : data) {
        if (c == '_')
            text += '+';
        else if (c != '\r' && c != '\n')
            text += c;
    }
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    // The decoded length is passed on because the bytes are not treated as zero-terminated. Input
    // that is not real Base64 ends as text that jsonObject turns down.
    std::string decoded(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return jsonObject(decoded);
}

// One unreadable item rejects the whole list. An empty list is valid and gives no answers, so
// setAnswers can use it to clear a queue. "normal,,hang" fails on its empty middle item.
std::optional<std::vector<PurchaseDesk::Answer>> PurchaseDesk::parseAnswers(const std::string& list) {
    std::vector<Answer> answers;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        auto answer = parseAnswer(item);
        if (!answer)
            return std::nullopt;
        answers.push_back(*answer);
    }
    return answers;
}

bool PurchaseDesk::setAnswers(const std::string& kind, const std::string& list) {
    auto answers = parseAnswers(list);
    // Both checks come before the assignment, so a rejected call leaves the queue as it was.
    if (!answers || (kind != "report" && kind != "notice"))
        return false;
    (kind == "report" ? reportAnswers_ : noticeAnswers_) =
        std::deque<Answer>(answers->begin(), answers->end());
    return true;
}

PurchaseDesk::Answer PurchaseDesk::take(std::deque<Answer>& queue) {
    if (queue.empty())
        return Answer{};
    Answer next = queue.front();
    queue.pop_front();
    return next;
}

PurchaseDesk::Answer PurchaseDesk::takeReportAnswer() {
    return take(reportAnswers_);
}

PurchaseDesk::Answer PurchaseDesk::takeNoticeAnswer() {
    return take(noticeAnswers_);
}

void PurchaseDesk::markBaseline() {
    reportBaseline_ = reportAnswers_;
    noticeBaseline_ = noticeAnswers_;
}

// The baselines are copied, not moved, so they serve any number of resets.
void PurchaseDesk::reset() {
    reportAnswers_ = reportBaseline_;
    noticeAnswers_ = noticeBaseline_;
}

bool PurchaseDesk::credit(const std::string& chargeId) {
    // The set detects duplicates and the vector keeps the order. Crediting A, B, A returns true,
    // true, false and leaves A, B in the list.
    if (!creditedSet_.insert(chargeId).second)
        return false;
    credited_.push_back(chargeId);
    return true;
}

void PurchaseDesk::noteReport(const std::string& chargeId) {
    // A charge seen for the first time starts at zero, so its count becomes 1. Repeats are counted
    // whether or not the charge was credited.
    ++reports_[chargeId];
}

nlohmann::json PurchaseDesk::ledger() const {
    return {{"credited", credited_}, {"reports", reports_}};
}
