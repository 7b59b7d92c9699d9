#pragma once

#include <sqlite3.h>

#include <map>
#include <optional>
#include <string>

#include "platform/RecordStore.h"

namespace platform {

// A record of a SqliteRecordContext: the entity's attributes, with none for NULL. It has a row id once
// it has been saved; until then it is a pending insert.
class SqliteRecord : public ManagedRecord {
  public:
    using Values = std::map<std::string, std::optional<std::string>>;

    explicit SqliteRecord(const RecordEntity& entity);

    const std::string& entityName() const override { return entity_; }
    std::optional<std::string> valueForKey(const std::string& attribute) const override;
    // An attribute the entity lacks is ignored.
    void setValueForKey(const std::optional<std::string>& value, const std::string& attribute) override;

    const Values& values() const { return values_; }
    // Values read from the store; they do not make the record changed.
    void load(const std::string& attribute, std::optional<std::string> value);

    std::optional<sqlite3_int64> rowid;
    bool changed = false;

  private:
    std::string entity_;
    Values values_;
};

}  // namespace platform
