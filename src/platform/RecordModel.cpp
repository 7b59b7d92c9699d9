/*
 * Reads a JSON model file into a RecordModel and looks its entities up by exact name.
 */
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/RecordStore.h"

namespace platform {

// Of duplicate names the first in file order wins. The pointer leads into the entities vector, so
// changing that vector or destroying the model invalidates it.
const RecordEntity* RecordModel::entity(const std::string& entityName) const {
    for (const auto& candidate : entities)
        if (candidate.name == entityName)
            return &candidate;
    return nullptr;
}

std::optional<RecordModel> RecordModel::load(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        return std::nullopt;
    // With exceptions off, a syntax error gives a discarded value, which the next check turns into
    // none.
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("entities") ||
        !json["entities"].is_array())
        return std::nullopt;
    RecordModel model;
    model.name = json.value("name", std::string());
    for (const auto& item : json["entities"]) {
        // One entity without a text name rejects the whole model, while attributes that are not
        // text are merely skipped.
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
            return std::nullopt;
        RecordEntity entity{item["name"].get<std::string>(), {}};
        if (item.contains("attributes") && item["attributes"].is_array())
            for (const auto& attribute : item["attributes"])
                if (attribute.is_string())
                    entity.attributes.push_back(attribute.get<std::string>());
        model.entities.push_back(std::move(entity));
    }
    return model;
}

}  // namespace platform
