/*
 * Builds an ordered_json from the parser's SAX events. Each value goes through place(), which puts
 * it at the root, at the end of the open array or in the member chosen by the last key. Opening a
 * container also pushes a frame, and closing it pops that frame, so the last frame is the
 * innermost open container.
 */
#include "platform/OrderedJsonReader.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

class Builder final : public nlohmann::json_sax<Json> {
  public:
    Json& result() { return root_; }

    bool null() override { return value(Json(nullptr)); }
    bool boolean(bool flag) override { return value(Json(flag)); }
    bool number_integer(number_integer_t number) override { return value(Json(number)); }
    bool number_unsigned(number_unsigned_t number) override { return value(Json(number)); }
    bool number_float(number_float_t number, const string_t&) override { return value(Json(number)); }
    bool string(string_t& text) override { return value(Json(std::move(text))); }
    bool binary(binary_t& bytes) override { return value(Json::binary(std::move(bytes))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        auto& members = frame.container->get_ref<Json::object_t&>();
        // try_emplace stores the next index for a new name and leaves a known name's index alone.
        // In {"a":1,"b":2,"a":3} the second "a" finds slot 0 again, so the result is
        // {"a":3,"b":2}.
        const auto [known, added] = frame.positions.try_emplace(name, members.size());
        // Appends through the underlying vector, because the map's own insertion would scan all
        // earlier keys. The null holds the place until the value arrives.
        if (added)
            static_cast<Json::object_t::Container&>(members).emplace_back(std::move(name), nullptr);
        frame.slot = known->second;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    struct Frame {
        // Points into the tree under root_. It stays valid because a parent gains no element while
        // one of its children is open.
        Json* container;
        std::unordered_map<std::string, std::size_t> positions;  // objects only
        std::size_t slot = 0;                                    // the member the next value fills
    };

    // Where the next value goes: the root, the member named by the last key, or a new element.
    Json& place(Json made) {
        if (frames_.empty())
            return root_ = std::move(made);
        Frame& frame = frames_.back();
        if (frame.container->is_array()) {
            frame.container->push_back(std::move(made));
            return frame.container->back();
        }
        auto& members = frame.container->get_ref<Json::object_t&>();
        return static_cast<Json::object_t::Container&>(members)[frame.slot].second = std::move(made);
    }

    bool value(Json made) {
        place(std::move(made));
        return true;
    }

    bool open(Json container) {
        Json& placed = place(std::move(container));
        frames_.push_back({&placed, {}, 0});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Frame> frames_;
};

}  // namespace

std::optional<Json> OrderedJsonReader::read(const std::string& text) {
    Builder builder;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text, &builder);
    } catch (const nlohmann::json::exception&) {
        parsed = false;
    }
    // A failed parse may leave a half-built root, which is dropped with the builder.
    if (!parsed)
        return std::nullopt;
    return std::move(builder.result());
}

}  // namespace platform
