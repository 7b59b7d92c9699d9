/*
 * Puts selecting, inserting, deleting and saving of records over a store that is opened on first
 * use. Each of these operations asks for the context first, and that request loads the model,
 * opens the store file with it and remembers the outcome, failure included. Without a context an
 * operation returns its own empty answer or an error instead of going further. Shared managers
 * come from a registry that makes one for each model name on demand.
 */
#include "net/CoreDataManager.h"

#include <glib.h>

#include <map>
#include <mutex>

#include "platform/Platform.h"
#include "platform/ProgramState.h"

namespace {

// One manager per model name. The slot's own lock guards the registry's making; this lock guards its
// entries.
struct Registry {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<CoreDataManager>> managers;
};

constinit platform::ProgramSlot<Registry> registry;

platform::RecordError notOpenError() {
    return {0, "The record store is not open.", ""};
}

}  // namespace

CoreDataManager& CoreDataManager::getInstance(const std::string& modelName) {
    Registry& shared = registry.get();
    // The lock covers finding and making the manager; calls on the returned manager run outside
    // it.
    std::lock_guard guard(shared.lock);
    // A new name gets a null entry here, filled just below. Entries are not removed, and the map
    // owns managers by pointer, so the returned reference stays valid as others are added.
    auto& manager = shared.managers[modelName];
    if (!manager)
        manager = initWithModel(modelName);
    return *manager;
}

// A model "Name" is kept in "Name.sqlite" and read from the resource "Name.momd.json".
CoreDataManager::CoreDataManager(const std::string& modelName)
    : model_(modelName), file_(modelName + ".sqlite"), type_("momd") {}

std::unique_ptr<CoreDataManager> CoreDataManager::initWithModel(const std::string& modelName) {
    return std::make_unique<CoreDataManager>(modelName);
}

std::optional<std::vector<platform::RecordPtr>> CoreDataManager::selectWhere(
    const std::string& entity, const std::optional<std::string>& predicate) {
    return selectWhereLimitOffset(entity, predicate, std::nullopt, std::nullopt);
}

std::optional<std::vector<platform::RecordPtr>> CoreDataManager::selectWhereLimitOffset(
    const std::string& entity, const std::optional<std::string>& predicate, std::optional<int> limit,
    std::optional<int> offset) {
    auto* context = managedObjectContext();
    if (!context)
        return std::nullopt;
    // An empty predicate is turned into none, so the fetch has just one form of "no filter" to
    // handle.
    std::optional<std::string> filter;
    if (predicate && !predicate->empty())
        filter = predicate;
    return context->fetch(entity, filter, limit, offset);
}

platform::RecordPtr CoreDataManager::newEntity(const std::string& entity) {
    auto* context = managedObjectContext();
    return context ? context->insertNewObject(entity) : nullptr;
}

void CoreDataManager::deleteRecord(const platform::RecordPtr& record) {
    auto* context = managedObjectContext();
    if (context && record)
        context->deleteObject(record);
}

std::optional<platform::RecordError> CoreDataManager::save() {
    auto* context = managedObjectContext();
    if (!context)
        return notOpenError();
    return context->save();
}

platform::RecordContext* CoreDataManager::managedObjectContext() {
    return persistentStoreCoordinator();
}

platform::RecordContext* CoreDataManager::persistentStoreCoordinator() {
    // After a failed attempt this returns null, because the flag is set while the store stays
    // empty.
    if (storeOpened_)
        return store_.get();
    // One attempt per run: a store that failed once is not retried on every select.
    storeOpened_ = true;
    // Starts as the general error, which is what gets printed when the platform has no opener; a
    // model that does not load or an error from the opener replaces it with a more exact one.
    platform::RecordError error = notOpenError();
    auto* opener = platform::current().recordStoreOpener;
    // The model declared in this condition stays in scope in the branch below, which is reached
    // only when it is not null.
    if (const auto* model = managedObjectModel(); !model) {
        error = {0, "The record model " + model_ + "." + type_ + " could not be loaded.", ""};
    } else if (opener) {
        auto result = opener->open(applicationDocumentsDirectory() + "/" + file_, *model);
        if (result.context) {
            store_ = std::move(result.context);
            return store_.get();
        }
        if (result.error)
            error = *result.error;
    }
    g_printerr("Unresolved error %s (code %d), %s\n", error.message.c_str(), error.code,
               error.details.c_str());
    return nullptr;
}

const platform::RecordModel* CoreDataManager::managedObjectModel() {
    if (!modelLoaded_) {
        // Set before the load, so a model that failed to load is not read again.
        modelLoaded_ = true;
        const auto& resources = platform::current().paths.resourcesDirectory;
        managedObjectModel_ = platform::RecordModel::load(resources + "/" + model_ + "." + type_ + ".json");
    }
    // The pointer leads into this manager's own member and must not outlive the manager.
    return managedObjectModel_ ? &*managedObjectModel_ : nullptr;
}

std::string CoreDataManager::applicationDocumentsDirectory() {
    return platform::current().paths.documentsDirectory;
}
