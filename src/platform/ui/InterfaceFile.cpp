/*
 * Builds a view tree from a JSON document. Loading checks the name, reads the file and reuses the
 * earlier parse if the text is unchanged; build() then checks the top level and hands the root to
 * buildView(), which recurses through the subviews. Each node's class is looked up in a registry
 * that supplies a factory and the attributes it accepts. One BuildContext travels through the
 * whole recursion, collecting outlet names and the first error. Any error discards the partial
 * tree, and the result is an empty view with a message.
 */
#include "platform/ui/InterfaceFile.h"

#include <set>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace platform::ui {

using nlohmann::json;

// The last text read from a path, with its parse. Keyed by the path and checked against the text, the
// parse never outlives the file it came from, so the cache holds nothing a test could leak to the next.
struct InterfaceFile::ParsedText {
    std::string text;
    json document;
};

// Shared by all nodes of one build, so an outlet name must be unique in the whole document and not
// just among siblings.
struct InterfaceFile::BuildContext {
    std::set<std::string> outlets;
    std::optional<std::string> error;

    // Keeps the first error, which is the one nearest the cause. It returns false so that a bool
    // function can report and leave in one statement.
    bool fail(const std::string& path, const std::string& text) {
        if (!error)
            error = path + ": " + text;
        return false;
    }
};

namespace {

constexpr int kFormat = 1;

// Callers get an empty view along with the message, so the view pointer is not null on failure.
InterfaceLoadResult failure(std::string text) {
    return {std::make_unique<View>(), std::move(text)};
}

// Names become file names, so only plain ones are taken.
bool isPlainName(const std::string& name) {
    // With dots and slashes refused, a name cannot lead out of the interfaces folder.
    if (name.empty())
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

const InterfaceAttribute* findAttribute(const std::vector<InterfaceAttribute>& attributes,
                                        const std::string& key) {
    for (const auto& attribute : attributes) {
        if (attribute.key == key)
            return &attribute;
    }
    return nullptr;
}

}  // namespace

InterfaceLoadResult InterfaceFile::load(const std::string& name) {
    if (!isPlainName(name))
        return failure("interface name \"" + name + "\" is not a plain name");
    const std::string path = platform::current().paths.resourcesDirectory + "/interfaces/" + name + ".json";
    // The file is read at each load, which is how a changed file is noticed; the cache saves just
    // the parsing.
    const auto text = Files::read(path);
    if (!text)
        return failure(name + ".json: the file is missing or cannot be read");
    return build(parsed(path, *text), name);
}

const json& InterfaceFile::parsed(const std::string& path, const std::string& text) {
    static std::map<std::string, ParsedText> cache;
    ParsedText& entry = cache[path];
    // A new entry has a null document, which forces a parse even when the text is empty. Invalid
    // text gives a discarded value, not null, so it is not parsed again until it changes. The
    // returned reference stays valid as the map grows, but its content is replaced when the path's
    // text changes.
    if (entry.text != text || entry.document.is_null()) {
        entry.text = text;
        entry.document = json::parse(text, nullptr, false);
    }
    return entry.document;
}

InterfaceLoadResult InterfaceFile::parse(const std::string& text, const std::string& name) {
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, which
    // build() reports. This way in does not use the cache.
    return build(json::parse(text, nullptr, false), name);
}

InterfaceLoadResult InterfaceFile::build(const json& document, const std::string& name) {
    const std::string fileName = name + ".json";
    if (document.is_discarded())
        return failure(fileName + ": not valid JSON");
    if (!document.is_object())
        return failure(fileName + ": the top level must be an object");
    for (const auto& [key, value] : document.items()) {
        if (key != "format" && key != "root")
            return failure(fileName + ": unknown key \"" + key + "\"");
    }
    const auto format = document.find("format");
    // The type is tested before the value is read, since get would throw on a text. 1.0 is refused
    // too, being a floating-point number in JSON for this library.
    if (format == document.end() || !format->is_number_integer() || format->get<long long>() != kFormat)
        return failure(fileName + ": \"format\" must be " + std::to_string(kFormat));
    const auto root = document.find("root");
    if (root == document.end())
        return failure(fileName + ": \"root\" is missing");
    BuildContext context;
    auto view = buildView(*root, context, "root", 0);
    // A factory that returns null leaves no message, hence the fallback text.
    if (!view || context.error)
        return failure(fileName + ": " + context.error.value_or("cannot be read"));
    return {std::move(view), std::nullopt};
}

std::unique_ptr<View> InterfaceFile::buildView(const json& node, BuildContext& context,
                                               const std::string& path, int depth) {
    // The root has depth 0, so a view at exactly kMaxDepth is still accepted. The limit also
    // bounds the recursion.
    if (depth > kMaxDepth) {
        context.fail(path, "views nest deeper than " + std::to_string(kMaxDepth) + " levels");
        return nullptr;
    }
    if (!node.is_object()) {
        context.fail(path, "a view must be an object");
        return nullptr;
    }
    const auto className = node.find("class");
    if (className == node.end() || !className->is_string()) {
        context.fail(path, "\"class\" must name the view's class");
        return nullptr;
    }
    const auto& registry = classes();
    const auto entry = registry.find(className->get_ref<const std::string&>());
    if (entry == registry.end()) {
        context.fail(path, "unknown class \"" + className->get<std::string>() + "\"");
        return nullptr;
    }
    // Holding a share keeps the class alive if its factory or an attribute registers the same name
    // again during the build.
    const std::shared_ptr<const ViewClass> viewClass = entry->second;
    auto view = viewClass->make();
    if (!view || !applyAttributes(*view, node, *viewClass, context, path))
        return nullptr;
    const auto subviews = node.find("subviews");
    if (subviews == node.end())
        return view;
    if (!subviews->is_array()) {
        context.fail(path + "/subviews", "expected a list of views");
        return nullptr;
    }
    // Children are added in file order, each after its own subtree is complete. The path grows
    // with them, so an error in the first child's second child is reported at
    // "root/subviews/0/subviews/1".
    for (std::size_t i = 0; i < subviews->size(); ++i) {
        auto child = buildView((*subviews)[i], context, path + "/subviews/" + std::to_string(i), depth + 1);
        if (!child)
            return nullptr;
        view->addSubview(std::move(child));
    }
    return view;
}

bool InterfaceFile::applyAttributes(View& view, const json& node, const ViewClass& viewClass,
                                    BuildContext& context, const std::string& path) {
    // Every key is checked first; the View attributes go before the class's own, so that a class
    // attribute (such as a spinner's hidesWhenStopped) has the last word.
    for (const auto& [key, value] : node.items()) {
        if (key == "class" || key == "subviews")
            continue;
        // "outlet" is not exempt here, so it has to be in one of the two tables as well.
        if (!findAttribute(viewAttributes(), key) && !findAttribute(viewClass.attributes, key))
            return context.fail(path, "unknown attribute \"" + key + "\" for " + view.className());
    }
    if (const auto outlet = node.find("outlet"); outlet != node.end()) {
        if (!outlet->is_string() || outlet->get<std::string>().empty())
            return context.fail(path + "/outlet", "expected a non-empty text");
        // insert reports false in second when the name was already there.
        if (!context.outlets.insert(outlet->get<std::string>()).second)
            return context.fail(path + "/outlet",
                                "the outlet \"" + outlet->get<std::string>() + "\" is used twice");
    }
    // Attributes apply in the order of the tables, whatever their order in the file. The first one
    // to return an error stops the node, leaving earlier ones applied to a view that is then
    // dropped.
    for (const auto* attributes : {&viewAttributes(), &viewClass.attributes}) {
        for (const auto& attribute : *attributes) {
            const auto value = node.find(attribute.key);
            if (value == node.end())
                continue;
            if (auto error = attribute.apply(view, *value))
                return context.fail(path + "/" + attribute.key, *error);
        }
    }
    return true;
}

std::map<std::string, std::shared_ptr<const InterfaceFile::ViewClass>>& InterfaceFile::classes() {
    // The built-in classes are put in once, at the first use of the registry, so a registration
    // made before any load still finds them in place and can replace them.
    static std::map<std::string, std::shared_ptr<const ViewClass>> registry = [] {
        std::map<std::string, std::shared_ptr<const ViewClass>> made;
        for (auto& [name, viewClass] : builtInClasses())
            made.emplace(name, std::make_shared<const ViewClass>(std::move(viewClass)));
        return made;
    }();
    return registry;
}

void InterfaceFile::registerViewClass(const std::string& className,
                                      std::function<std::unique_ptr<View>()> make,
                                      std::vector<InterfaceAttribute> attributes) {
    // A class without a factory could not make a view, so the call is ignored and an existing
    // entry stays.
    if (!make)
        return;
    // Replaces an entry of the same name, built-in ones included. Nodes being built from the old
    // entry keep their own share of it.
    classes()[className] =
        std::make_shared<const ViewClass>(ViewClass{std::move(make), std::move(attributes)});
}

}  // namespace platform::ui
