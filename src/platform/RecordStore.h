#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The schema of a record model: entities with optional text attributes. Loaded from the application's
// resources (resources/<Model>.momd.json).
struct RecordEntity {
    std::string name;
    std::vector<std::string> attributes;
};

struct RecordModel {
    std::string name;
    std::vector<RecordEntity> entities;

    const RecordEntity* entity(const std::string& name) const;
    // Reads resources/<name>.momd.json: {"entities":[{"name":..,"attributes":[..]}]}; none when the file
    // is missing or malformed.
    static std::optional<RecordModel> load(const std::string& path);
};

struct RecordError {
    int code = 0;
    std::string message;
    std::string details;  // the platform's details dictionary, as text
};

// One record of a context. An attribute never set reads as none, which is not "".
class ManagedRecord {
  public:
    virtual ~ManagedRecord() = default;
    virtual const std::string& entityName() const = 0;
    virtual std::optional<std::string> valueForKey(const std::string& attribute) const = 0;
    // Setting none clears the attribute (NULL in the store).
    virtual void setValueForKey(const std::optional<std::string>& value, const std::string& attribute) = 0;
};

using RecordPtr = std::shared_ptr<ManagedRecord>;

// A unit of work over one store: changes become durable at save(), in one transaction.
class RecordContext {
  public:
    virtual ~RecordContext() = default;
    // Records of the entity in store order (insertion order), pending inserts last and pending deletes
    // left out. The predicate is a comparison "attribute == 'text'" (joined by AND); none or "" is no
    // filter. Gives none on an error (unknown entity, unreadable predicate, a store failure).
    virtual std::optional<std::vector<RecordPtr>> fetch(const std::string& entity,
                                                        const std::optional<std::string>& predicate,
                                                        std::optional<int> limit,
                                                        std::optional<int> offset) = 0;
    // A new empty record, stored at the next save; none for an unknown entity.
    virtual RecordPtr insertNewObject(const std::string& entity) = 0;
    virtual void deleteObject(const RecordPtr& record) = 0;
    // None when saved, else the error (and the unit of work stays pending).
    virtual std::optional<RecordError> save() = 0;
};

// Opens the store file of a model. The file is created 0600 in a 0700 folder when missing.
class RecordStoreOpener {
  public:
    struct Result {
        std::unique_ptr<RecordContext> context;  // null on failure
        std::optional<RecordError> error;
    };
    virtual ~RecordStoreOpener() = default;
    virtual Result open(const std::string& storePath, const RecordModel& model) = 0;
};

}  // namespace platform
