#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/View.h"

namespace platform::ui {

// The outcome of loading an interface file: the view tree, or an empty view and the reason.
struct InterfaceLoadResult {
    std::unique_ptr<View> root;
    std::optional<std::string> error;
    bool ok() const { return !error; }
};

// One attribute of a view class in interface files: reads the value into the view, or gives the
// reason it cannot.
struct InterfaceAttribute {
    std::string key;
    std::function<std::optional<std::string>(View& view, const nlohmann::json& value)> apply;
};

// Reads a controller's initial view tree from resources/interfaces/<name>.json; the format is described
// in resources/interfaces/README.md. The whole file is checked: an unknown class or attribute, a value
// of the wrong kind or a repeated outlet name fails the load, and so do a missing or unreadable file.
class InterfaceFile {
  public:
    // Nesting deeper than this fails the load rather than exhausting the stack.
    static constexpr int kMaxDepth = 64;

    // From the installed platform's resources folder. The file is read every time, but a text read
    // before is not parsed again.
    static InterfaceLoadResult load(const std::string& name);
    // From the text of a file; the name appears in error texts.
    static InterfaceLoadResult parse(const std::string& text, const std::string& name);

    // Makes a class known to interface files, with the attributes of its own (the View attributes
    // apply to every class). A name registered again replaces the earlier entry. The built-in classes
    // are View, ImageView, Button, Label, ProgressView, ActivityIndicatorView and ScrollView.
    static void registerViewClass(const std::string& className, std::function<std::unique_ptr<View>()> make,
                                  std::vector<InterfaceAttribute> attributes);

  private:
    struct ViewClass {
        std::function<std::unique_ptr<View>()> make;
        std::vector<InterfaceAttribute> attributes;
    };
    struct BuildContext;
    struct ParsedText;

    static const nlohmann::json& parsed(const std::string& path, const std::string& text);
    static InterfaceLoadResult build(const nlohmann::json& document, const std::string& name);
    // Shared, so that a class registered while a tree is built cannot pull an entry away from under it.
    static std::map<std::string, std::shared_ptr<const ViewClass>>& classes();
    static std::map<std::string, ViewClass> builtInClasses();
    static const std::vector<InterfaceAttribute>& viewAttributes();
    static std::unique_ptr<View> buildView(const nlohmann::json& node, BuildContext& context,
                                           const std::string& path, int depth);
    static bool applyAttributes(View& view, const nlohmann::json& node, const ViewClass& viewClass,
                                BuildContext& context, const std::string& path);
};

}  // namespace platform::ui
