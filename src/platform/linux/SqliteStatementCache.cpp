#include "platform/linux/SqliteStatementCache.h"

namespace platform {

SqliteStatement& SqliteStatementCache::statement(const std::string& sql) {
    if (auto found = statements_.find(sql); found != statements_.end() && found->second->prepared()) {
        found->second->reset();
        return *found->second;
    }
    if (statements_.size() >= kMaxStatements)
        statements_.clear();
    // A statement that failed to prepare is tried again next time rather than kept.
    auto& slot = statements_[sql];
    slot = std::make_unique<SqliteStatement>(db_, sql, true);
    return *slot;
}

}  // namespace platform
