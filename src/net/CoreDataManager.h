#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RecordStore.h"

// The record store of one model: the model from the application's resources, its store file in the
// documents directory and one context over it, each made on first use. Callers select records, read and
// change their attributes by name, and save.
//
// A store that cannot be opened is reported once on standard error; from then on for the rest of the run
// every select gives no list, newEntity gives no record and save gives an error, so callers take their
// no-row paths.
class CoreDataManager {
  public:
    // One manager per model name for the whole run.
    static CoreDataManager& getInstance(const std::string& modelName);

    explicit CoreDataManager(const std::string& modelName);
    static std::unique_ptr<CoreDataManager> initWithModel(const std::string& modelName);

    CoreDataManager(const CoreDataManager&) = delete;
    CoreDataManager& operator=(const CoreDataManager&) = delete;

    // Records of the entity in store order; none when the fetch fails. A predicate that is none or ""
    // filters nothing.
    std::optional<std::vector<platform::RecordPtr>> selectWhere(const std::string& entity,
                                                                const std::optional<std::string>& predicate);
    std::optional<std::vector<platform::RecordPtr>> selectWhereLimitOffset(
        const std::string& entity, const std::optional<std::string>& predicate, std::optional<int> limit,
        std::optional<int> offset);
    // A new empty record that reaches the store at the next save (the platform's "new", a keyword in C++);
    // null when the store is not open or the entity is unknown.
    platform::RecordPtr newEntity(const std::string& entity);
    // Removes the record at the next save (the platform's "delete").
    void deleteRecord(const platform::RecordPtr& record);
    // None when saved, else the error.
    std::optional<platform::RecordError> save();

    // The parts of the stack, made on first use. The platform's store connection is both the coordinator
    // and the context, so both give the same object; null when the store could not be opened.
    platform::RecordContext* managedObjectContext();
    platform::RecordContext* persistentStoreCoordinator();
    const platform::RecordModel* managedObjectModel();
    static std::string applicationDocumentsDirectory();

  private:
    std::string model_;
    std::string file_;
    std::string type_;
    bool storeOpened_ = false;
    std::unique_ptr<platform::RecordContext> store_;
    bool modelLoaded_ = false;
    std::optional<platform::RecordModel> managedObjectModel_;
};
