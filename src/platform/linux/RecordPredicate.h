#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/RecordStore.h"

namespace platform {

// The predicates a fetch understands: comparisons attribute == 'text' (or "text", with backslash
// escapes) joined by AND (or &&). Anything else, or an attribute the entity lacks, is not a predicate.
class RecordPredicate {
  public:
    struct Comparison {
        std::string attribute;
        std::string value;
    };

    // "" gives a predicate without comparisons, which every record matches.
    static std::optional<RecordPredicate> parse(const std::string& text, const RecordEntity& entity);

    const std::vector<Comparison>& comparisons() const { return comparisons_; }
    // An unset attribute (NULL) equals no text, "" included.
    bool matches(const std::map<std::string, std::optional<std::string>>& values) const;

  private:
    std::vector<Comparison> comparisons_;
};

}  // namespace platform
