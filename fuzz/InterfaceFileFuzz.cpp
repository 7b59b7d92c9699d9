// Interface files as platform::ui::InterfaceFile::parse reads them. The files ship with the app, but a
// damaged or hand-edited one must still fail its load cleanly instead of taking the program down.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/fake/FakePlatform.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewDump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Image views look their images up in the installed platform's resources.
    platform::fake::FakePlatform fakes(fuzz::platformOptions());
    const std::string text = fuzz::bytesOf(data, size);
    const auto result = platform::ui::InterfaceFile::parse(text, "Fuzzed");
    fuzz::expect(result.root != nullptr, "a load always gives a root view");
    if (!result.ok()) {
        fuzz::expect(result.error->rfind("Fuzzed.json", 0) == 0, "a failed load names its file");
        fuzz::expect(result.root->subviews().empty(), "a failed load gives an empty view");
        return 0;
    }
    // The headless driver writes view trees as JSON lines; whatever a file put in the views must survive.
    const std::string dump = platform::ui::ViewDump::viewToJson(*result.root, true).dump();
    fuzz::expect(!dump.empty(), "a loaded view tree can be written out");
    return 0;
}
