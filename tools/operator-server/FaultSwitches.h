#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Exchange.h"

// A fault that one request path answers with instead of its normal answer.
struct Fault {
    enum class Kind { Refuse, Hang, Html, Truncated, NonUtf8, Json, Huge, Text };
    Kind kind = Kind::Html;
    nlohmann::json patch;  // only for Kind::Json: merged over the normal answer
    std::size_t size = 0;  // only for Kind::Huge: the bytes of padding added to the normal answer
    std::string text{};    // only for Kind::Text: the whole body
};

// The fault switches per request path. The switches given on the command line form the baseline that a
// reset returns to, so a test that started the server with a switch keeps it across resets.
class FaultSwitches {
  public:
    // Reads a mode text: refuse, hang, html, truncated, nonutf8, json:{...}, huge:BYTES or text:....
    static std::optional<Fault> parseMode(const std::string& mode);
    // Request paths are compared without a leading or trailing "/" mattering and without any query.
    static std::string normalizePath(const std::string& path);

    // "PATH=MODE"; false when the text or its mode cannot be read.
    bool setFromArgument(const std::string& argument);
    // Sets a switch, or clears it for the mode "off"; false when the mode cannot be read.
    bool set(const std::string& path, const std::string& mode);
    // Turns on one of the named conveniences: "maintenance", "recovery-data" or "force-update".
    bool setPreset(const std::string& name);
    void markBaseline();
    void reset();

    std::optional<Fault> find(const std::string& path) const;
    // Rewrites a normal answer by a fault of the kinds that still answer (html, truncated, nonutf8, json,
    // huge, text).
    static void apply(const Fault& fault, Reply& reply);

  private:
    std::map<std::string, Fault> switches_;
    std::map<std::string, Fault> baseline_;
};
