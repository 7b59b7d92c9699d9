/*
 * Reads and writes one record's values, both gated by the entity's attribute list: an unknown name
 * is counted on the shared switches, reads as unset and is not written.
 */
#include "platform/fake/FakeRecord.h"

#include <algorithm>

namespace platform::fake {

bool FakeRecord::hasAttribute(const std::string& attribute) const {
    const auto& known = entity_.attributes;
    if (std::find(known.begin(), known.end(), attribute) != known.end())
        return true;
    ++switches_->unknownAttributeUses;
    return false;
}

std::optional<std::string> FakeRecord::valueForKey(const std::string& attribute) const {
    if (!hasAttribute(attribute))
        return std::nullopt;
    auto it = values_.find(attribute);
    return it == values_.end() ? std::nullopt : it->second;
}

void FakeRecord::setValueForKey(const std::optional<std::string>& value, const std::string& attribute) {
    if (!hasAttribute(attribute))
        return;
    // Unset is kept as a missing key, not as a stored none.
    if (value)
        values_[attribute] = value;
    else
        values_.erase(attribute);
    // Set even when the new value equals the old one.
    changed_ = true;
}

}  // namespace platform::fake
