#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/RecordStore.h"
#include "platform/fake/FakeRecordStoreData.h"

namespace platform::fake {

// The one predicate form the record store understands: comparisons "attribute == 'text'" (single or
// double quotes, a backslash escapes the next character) joined by AND (or &&).
class FakeRecordPredicate {
  public:
    // None when the text does not read as that form or names an attribute the entity lacks.
    static std::optional<FakeRecordPredicate> parse(const std::string& text, const RecordEntity& entity);

    // An unset attribute equals no text.
    bool matches(const FakeRecordValues& values) const;

  private:
    std::vector<std::pair<std::string, std::string>> comparisons_;
};

}  // namespace platform::fake
