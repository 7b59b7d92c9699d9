#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "common/TavrineCommon.h"
#include "net/AnswerMemberTexts.h"
#include "net/WebAccessUtil.h"
#include "platform/Text.h"

namespace {

using Json = nlohmann::ordered_json;

// Deeper answers are not read: writing a nested value back as text recurses once per level.
constexpr int kMaxDepth = 256;

// Texts of numbers as the platform's JSON reader and number description give them.
std::string floatText(double value, const std::string& raw) {
    const bool integerToken = raw.find_first_of(".eE") == std::string::npos;
    // An integer beyond 64 bits is read as a double, which would lose its digits.
    if (integerToken || !std::isfinite(value))
        return raw;
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    return Json(value).dump();
}

// Reads only what an answer dictionary needs: the kind of the top-level value and the texts of the
// members of a top-level object. Nested containers are rebuilt so they can be written as JSON text.
class AnswerReader final : public nlohmann::json_sax<Json> {
  public:
    enum class Top { None, Object, EmptyArray, Other };

    Top top() const { return top_; }
    StringDictionary& members() { return members_; }
    // The decoded string values of the top-level members, which the text given to the reader has as "".
    void takeMemberTextsFrom(std::vector<std::string>& texts) { memberTexts_ = &texts; }

    bool null() override { return value(Json(nullptr), "<null>"); }
    bool boolean(bool flag) override { return value(Json(flag), flag ? "1" : "0"); }
    bool number_integer(number_integer_t number) override {
        return value(Json(number), std::to_string(number));
    }
    bool number_unsigned(number_unsigned_t number) override {
        return value(Json(number), std::to_string(number));
    }
    bool number_float(number_float_t number, const string_t& raw) override {
        return value(Json(number), floatText(number, raw));
    }
    bool string(string_t& text) override {
        if (depth_ == 1 && top_ == Top::Object) {
            const bool decoded = memberTexts_ && nextMemberText_ < memberTexts_->size();
            members_[key_] = std::move(decoded ? (*memberTexts_)[nextMemberText_++] : text);
            return true;
        }
        return value(Json(std::move(text)), std::string());
    }
    bool binary(binary_t&) override { return value(Json(nullptr), std::string()); }
    bool start_object(std::size_t) override { return start(Json::object()); }
    bool start_array(std::size_t) override { return start(Json::array()); }
    bool end_object() override { return end(); }
    bool end_array() override { return end(); }
    bool key(string_t& name) override {
        (frames_.empty() ? key_ : frames_.back().key) = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    struct Frame {
        Json value;
        std::string key;
    };

    bool value(Json json, std::string text) {
        if (depth_ == 0 || top_ != Top::Object) {
            // A bare value, or an element of a top-level array: neither gives a dictionary.
            top_ = Top::Other;
        } else if (frames_.empty()) {
            members_[key_] = std::move(text);
        } else {
            place(std::move(json));
        }
        return true;
    }

    bool start(Json container) {
        if (++depth_ > kMaxDepth)
            return false;
        if (depth_ == 1)
            top_ = container.is_object() ? Top::Object : Top::EmptyArray;
        else if (top_ != Top::Object)
            top_ = Top::Other;
        else
            frames_.push_back({std::move(container), {}});
        return true;
    }

    bool end() {
        --depth_;
        if (top_ != Top::Object || frames_.empty())
            return true;
        Json done = std::move(frames_.back().value);
        frames_.pop_back();
        if (frames_.empty())
            members_[key_] = done.dump();
        else
            place(std::move(done));
        return true;
    }

    void place(Json json) {
        Frame& frame = frames_.back();
        if (frame.value.is_array())
            frame.value.push_back(std::move(json));
        else
            frame.value[frame.key] = std::move(json);
    }

    Top top_ = Top::None;
    int depth_ = 0;
    std::string key_;
    std::vector<Frame> frames_;
    StringDictionary members_;
    std::vector<std::string>* memberTexts_ = nullptr;
    std::size_t nextMemberText_ = 0;
};

}  // namespace

std::optional<StringDictionary> WebAccessUtil::parseReceiveData(const std::string& body) {
    if (!platform::Text::isValidUtf8(body))
        return std::nullopt;
    // JSON text never holds a NUL byte, while the JSON reader would take one for the end of its input.
    if (body.find('\0') != std::string::npos)
        return StringDictionary{};
    AnswerReader reader;
    bool parsed = false;
    try {
        if (AnswerMemberTexts::startsWithObject(body)) {
            // A member value that does not decode would fail the reader too.
            auto texts = AnswerMemberTexts::find(body);
            if (!texts)
                return StringDictionary{};
            reader.takeMemberTextsFrom(texts->values());
            parsed = Json::sax_parse(texts->begin(body), texts->end(body), &reader);
        } else {
            parsed = Json::sax_parse(body, &reader);
        }
    } catch (const nlohmann::json::exception&) {
        parsed = false;
    }
    // Text that is not JSON reads as an answer without members.
    if (!parsed)
        return StringDictionary{};
    switch (reader.top()) {
        case AnswerReader::Top::Object:
            return std::move(reader.members());
        case AnswerReader::Top::EmptyArray:
            return StringDictionary{};
        default:
            return std::nullopt;
    }
}

StringDictionary WebAccessUtil::parseURL(const std::string& url) {
    const size_t lastMark = url.rfind('?');
    if (lastMark == std::string::npos)
        return {};
    return TavrineCommon::parseParam(url.substr(lastMark + 1));
}
