/*
 * Keeps one row's values under keys fixed at construction from the entity's attributes, so any
 * other name is ignored on write and load, and reads as none.
 */
#include "platform/linux/SqliteRecord.h"

namespace platform {

SqliteRecord::SqliteRecord(const RecordEntity& entity) : entity_(entity.name) {
    for (const auto& attribute : entity.attributes)
        values_.emplace(attribute, std::nullopt);
}

std::optional<std::string> SqliteRecord::valueForKey(const std::string& attribute) const {
    auto found = values_.find(attribute);
    return found == values_.end() ? std::nullopt : found->second;
}

void SqliteRecord::setValueForKey(const std::optional<std::string>& value, const std::string& attribute) {
    auto found = values_.find(attribute);
    if (found == values_.end())
        return;
    found->second = value;
    // Set even when the new value equals the old one, so the next save still writes the row.
    changed = true;
}

void SqliteRecord::load(const std::string& attribute, std::optional<std::string> value) {
    if (auto found = values_.find(attribute); found != values_.end())
        found->second = std::move(value);
}

}  // namespace platform
