/*
 * Checks how a resource folder is read as a bundle: Info.json becomes the information dictionary,
 * and a name with a type is looked up as a file path. The fixture writes a small tree into a
 * temporary folder for each of its tests, which then make a Bundle on it. Lookups find files in
 * the root and in the audio, movie and settings folders, and give nothing for names with
 * separators, parent steps or NUL characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Bundle.h"
#include "support/TempFolder.h"

using namespace platform;

namespace {

// The resources lie in "res" below the temporary folder, so a name can try to reach a file beside them.
struct BundleFixture : ::testing::Test {
    testsupport::TempFolder root;
    // Must stay declared after root, since members are initialized in that order and this one is
    // built from it.
    std::string dir = root / "res";
    std::string file(const std::string& relative) const { return dir + "/" + relative; }
    void SetUp() override {
        root.write("res/Info.json",
                   R"({"CFBundleDisplayName": "クオルロ", "CFBundleShortVersionString": "1.1.0",
            "CFBundleVersion": "110",
            "CFBundleURLTypes": [{"CFBundleURLSchemes": ["quarlo", "quarlo2"]}, {"CFBundleURLSchemes": ["x"]}]})");
        root.write("res/audio/quarlo_base.mp3", "mp3");
        root.write("res/movie/quarlo_opmv.mp4", "mp4");
        root.write("res/settings/settings_list.txt", "LOCAL_PUSH=1\n");
        root.write("res/images/sub/hidden.png", "png");
    }
};

}  // namespace

TEST_F(BundleFixture, ReadsTheInformationDictionary) {
    Bundle bundle(dir);
    ASSERT_TRUE(bundle.hasInfoDictionary());
    EXPECT_EQ(bundle.infoDictionary().displayName, "クオルロ");
    EXPECT_EQ(bundle.infoDictionary().shortVersion, "1.1.0");
    EXPECT_EQ(bundle.infoDictionary().bundleVersion, "110");
    // The schemes come from the first URL type alone; "x" from the second entry is not listed.
    EXPECT_EQ(bundle.infoDictionary().urlSchemes, (std::vector<std::string>{"quarlo", "quarlo2"}));
}

TEST(InfoDictionary, MistypedKeysStayEmptyAndNonObjectsAreRefused) {
    // A value of the wrong type empties its own field only. No dictionary at all is given for an
    // array or for broken text.
    auto info = InfoDictionary::fromJson(R"({"CFBundleDisplayName": 3, "CFBundleURLTypes": [["quarlo"]]})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->displayName, "");
    EXPECT_TRUE(info->urlSchemes.empty());
    EXPECT_FALSE(InfoDictionary::fromJson("[]"));
    EXPECT_FALSE(InfoDictionary::fromJson("{"));
    testsupport::TempFolder empty;
    EXPECT_FALSE(Bundle(empty.path()).hasInfoDictionary());
}

TEST_F(BundleFixture, FindsResourcesInTheRootAndTheResourceFolders) {
    Bundle bundle(dir);
    EXPECT_EQ(bundle.pathForResource("quarlo_base", "mp3"), file("audio/quarlo_base.mp3"));
    // With an empty type the name brings its own extension.
    EXPECT_EQ(bundle.pathForResource("quarlo_opmv.mp4", ""), file("movie/quarlo_opmv.mp4"));
    EXPECT_EQ(bundle.pathForResource("settings_list", "txt"), file("settings/settings_list.txt"));
    EXPECT_EQ(bundle.pathForResource("Info", "json"), file("Info.json"));
    EXPECT_FALSE(bundle.pathForResource("quarlo_base", "caf"));
    EXPECT_FALSE(bundle.pathForResource("audio", ""));      // a folder is no resource
    EXPECT_FALSE(bundle.pathForResource("hidden", "png"));  // deeper folders are not searched
}

TEST_F(BundleFixture, RefusesNamesThatCouldLeaveTheResources) {
    // This file exists, so "../outside" is refused for its form and not because nothing is there.
    // The same holds for "audio/quarlo_base", which names a real file below the root.
    root.write("outside.txt", "secret");
    Bundle bundle(dir);
    const struct {
        std::string name;
        std::string type;
    } refused[] = {
        {"", ""},
        {"../outside", "txt"},
        {"audio/quarlo_base", "mp3"},
        {"audio\\quarlo_base", "mp3"},
        {"..", ""},
        {"quarlo_base", "/mp3"},
        {"quarlo_base", "mp3/.."},
        {std::string("quarlo_base\0x", 13), "mp3"},
        {"Info", std::string("json\0", 5)},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(bundle.pathForResource(c.name, c.type)) << c.name << "." << c.type;
    }
}
