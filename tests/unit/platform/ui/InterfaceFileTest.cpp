/*
 * Checks how interface files become view trees, and how controllers use them. The tests load a
 * full example, feed in broken texts, change a file between loads, and let controllers bind
 * outlets and actions by name. A failed load is reported through an error text, yet still hands
 * back an empty root view, and the tests rely on that pair throughout.
 */
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "support/TempFolder.h"
#include "unit/platform/ui/UiTest.h"

namespace platform::ui::test {
namespace {

class InterfaceFileLoading : public UiTest {};

TEST_F(InterfaceFileLoading, TheExampleGivesTheDescribedTree) {
    const auto loaded = InterfaceFile::load("Example");
    ASSERT_TRUE(loaded.ok()) << *loaded.error;
    View& root = *loaded.root;
    EXPECT_EQ(root.frame(), (Rect{0, 0, 320, 480}));
    EXPECT_EQ(root.backgroundColor(), Color::white());
    ASSERT_EQ(root.subviews().size(), 6u);

    // The cast gives null both for a missing outlet and for a view of another class, so the check
    // below covers the two together.
    auto* background = dynamic_cast<ImageView*>(root.findByOutlet("backgroundImageView"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->image(), "example_bg");
    EXPECT_EQ(background->contentMode(), ContentMode::ScaleAspectFit);
    EXPECT_FALSE(background->isUserInteractionEnabled());

    auto* notes = root.viewWithTag(1);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->outletName(), "notesView");
    EXPECT_EQ(notes->alpha(), 0.5);
    // The search starts at notes and not at root, which also proves that the label sits inside
    // that view.
    auto* note = dynamic_cast<Label*>(notes->findByOutlet("noteLabel"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Touch to go on");
    EXPECT_EQ(note->numberOfLines(), 0);

    auto* indicator = dynamic_cast<ActivityIndicatorView*>(root.findByOutlet("indicatorView"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->isHidden());  // hidesWhenStopped false wins over the default
    EXPECT_EQ(indicator->style(), ActivityIndicatorStyle::Gray);

    auto* progress = dynamic_cast<ProgressView*>(root.findByOutlet("progressView"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->progress(), 0.25);
    // Colour channels run from 0 to 1, so byte values are divided by 255.
    EXPECT_EQ(progress->progressTintColor(), (Color{1, 128 / 255.0, 180 / 255.0, 1}));

    auto* start = dynamic_cast<Button*>(root.findByOutlet("startButton"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->image(ControlState::Highlighted), "start_button_on");
    EXPECT_EQ(start->image(ControlState::Disabled), "start_button");
    EXPECT_EQ(start->currentTitle(), "Start");
    EXPECT_EQ(start->actionName(), "tapStartButton");

    // Growing the root by 88 must lay out its subviews again. The background fills the new height,
    // and the button ends at 468 + 42 = 510, which is 58 above the bottom.
    root.setFrame({0, 0, 320, 568});  // the screen is taller than the file
    EXPECT_EQ(background->frame(), (Rect{0, 0, 320, 568}));
    EXPECT_EQ(start->frame(), (Rect{56, 468, 204, 42}));
}

TEST_F(InterfaceFileLoading, ABadFileGivesAClearErrorAndAnEmptyView) {
    // Wraps a root node in a valid outer object, so that the case breaks only the node itself.
    auto view = [](const std::string& body) { return R"({"format": 1, "root": )" + body + "}"; };
    // Each row pairs a text with a part of the message it must cause. Errors inside the tree start
    // with a path that counts subviews from 0, so root/subviews/0/frame is the frame of the first
    // child. For an outlet used twice, the path names the second use.
    const std::string cases[][2] = {
        {"{\"format\": 1, ", "Broken.json: not valid JSON"},
        {"[]", "Broken.json: the top level must be an object"},
        {R"({"format": 2, "root": {"class": "View"}})", "\"format\" must be 1"},
        {R"({"format": 1})", "\"root\" is missing"},
        {R"({"format": 1, "root": {"class": "View"}, "extra": 0})", "unknown key \"extra\""},
        {view(R"({"frame": [0, 0, 1, 1]})"), "root: \"class\" must name the view's class"},
        {view(R"({"class": "Widget"})"), "root: unknown class \"Widget\""},
        {view(R"({"class": "View", "text": "x"})"), "root: unknown attribute \"text\" for View"},
        {view(R"({"class": "View", "subviews": [{"class": "View", "frame": [0, 0, 1]}]})"),
         "root/subviews/0/frame: expected [x, y, width, height]"},
        {view(R"({"class": "View", "alpha": 2})"), "root/alpha: expected a number from 0 to 1"},
        {view(R"({"class": "Label", "textColor": "pink"})"), "root/textColor: expected a colour"},
        {view(R"({"class": "Button", "images": {"pressed": "a"}})"), "root/images: expected an object from"},
        {view(R"({"class": "View", "subviews": {}})"), "root/subviews: expected a list of views"},
        {view(R"({"class": "View", "outlet": "a", "subviews": [{"class": "View", "outlet": "a"}]})"),
         "root/subviews/0/outlet: the outlet \"a\" is used twice"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        // The name passed here appears in messages as Broken.json, though no file is read.
        const auto loaded = InterfaceFile::parse(text, "Broken");
        ASSERT_FALSE(loaded.ok());
        // Only a part has to match, so the wording around it may change without breaking the test.
        EXPECT_NE(loaded.error->find(error), std::string::npos) << *loaded.error;
        // Callers can use the root without a null check even after an error. It must be empty, so
        // a tree that was half built before the error is not handed out.
        ASSERT_NE(loaded.root, nullptr);
        EXPECT_TRUE(loaded.root->subviews().empty());
    }
}

TEST_F(InterfaceFileLoading, NestingTooDeepFails) {
    std::string node = R"({"class": "View"})";
    // The text grows from the inside out. The loop includes kMaxDepth itself, so a limit of 3
    // would give 4 wrappers and 5 nested views, which is too deep whether the root counts as level
    // 0 or 1.
    for (int i = 0; i <= InterfaceFile::kMaxDepth; ++i)
        node = R"({"class": "View", "subviews": [)" + node + "]}";
    const auto loaded = InterfaceFile::parse(R"({"format": 1, "root": )" + node + "}", "Deep");
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error->find("deeper than"), std::string::npos);
}

TEST_F(InterfaceFileLoading, AFileChangedOnDiskIsReadAfresh) {
    const testsupport::TempFolder resources;
    // Loading now looks in the temporary folder, which must outlive the loads below.
    current().paths.resourcesDirectory = resources.path();
    const auto write = [&](const std::string& text) { resources.write("interfaces/Changing.json", text); };
    const auto loadedTag = [] {
        const auto loaded = InterfaceFile::load("Changing");
        // The tags written below are positive, so -1 can only mean that the load failed.
        return loaded.ok() ? loaded.root->tag() : -1;
    };
    write(R"({"format": 1, "root": {"class": "View", "tag": 1}})");
    EXPECT_EQ(loadedTag(), 1);
    // A second load without a write in between must give the same result.
    EXPECT_EQ(loadedTag(), 1);
    // Only one digit differs, so the file keeps its length, and a check by size alone would miss
    // the change.
    write(R"({"format": 1, "root": {"class": "View", "tag": 2}})");
    EXPECT_EQ(loadedTag(), 2);
    // A file cut short must fail and not fall back to the tree loaded before. The next write shows
    // that the failure does not stick either.
    write(R"({"format": 1, "root": )");
    EXPECT_EQ(loadedTag(), -1);
    write(R"({"format": 1, "root": {"class": "View", "tag": 3}})");
    EXPECT_EQ(loadedTag(), 3);
}

TEST_F(InterfaceFileLoading, AMissingFileOrAnUnsafeNameFails) {
    // The name with ".." leads back to the interfaces folder and so to a file that exists. It has
    // to be refused for its form, unlike NoSuchScreen, which is simply not there.
    for (const char* name : {"NoSuchScreen", "../interfaces/Example", ""}) {
        SCOPED_TRACE(name);
        const auto loaded = InterfaceFile::load(name);
        EXPECT_FALSE(loaded.ok());
        EXPECT_NE(loaded.root, nullptr);
    }
}

// Names its interface file in the constructor and binds the action there, before any view exists.
// The binding works by name, so it must match the action name that the file gives the start
// button.
class ExampleScreen : public ViewController {
  public:
    ExampleScreen() : ViewController("Example") {
        bindAction("tapStartButton", [this] { ++starts; });
    }
    std::string className() const override { return "ExampleScreen"; }
    void viewDidLoad() override {
        // The title is read here to prove that outlets can already be reached when viewDidLoad
        // runs. A missing label gives an empty title and not a crash.
        loadedTitle = outlet<Label>("titleLabel") ? outlet<Label>("titleLabel")->text() : "";
    }

    int starts = 0;
    std::string loadedTitle;
};

TEST_F(InterfaceFileLoading, AControllerLoadsItsFileOnFirstUseAndReachesOutletsAndActions) {
    Window window;
    auto screen = std::make_unique<ExampleScreen>();
    ExampleScreen* example = screen.get();
    // Building the controller must not load the file; that waits until the window needs the view.
    EXPECT_FALSE(example->isViewLoaded());
    window.setRootViewController(std::move(screen));
    window.makeKeyAndVisible();
    EXPECT_EQ(example->loadedTitle, "Example");
    EXPECT_EQ(example->outlet<Button>("titleLabel"), nullptr);  // wrong class
    EXPECT_EQ(example->outlet<View>("noSuchOutlet"), nullptr);
    auto* start = example->outlet<Button>("startButton");
    ASSERT_NE(start, nullptr);
    // The tap goes through the window, so this covers the whole way from the touch to the bound
    // action.
    EXPECT_EQ(window.tapView(*start).status, TouchStatus::ButtonFired);
    EXPECT_EQ(example->starts, 1);
}

TEST_F(InterfaceFileLoading, AControllerWithABrokenFileStillLoadsAnEmptyView) {
    std::vector<std::string> log;
    // The first argument is only the label used in the log; the last one names the file, which
    // does not exist.
    RecordingController screen("Broken", log, "NoSuchScreen");
    // This call to view() triggers the load, so it has to come before the check of the load error.
    EXPECT_TRUE(screen.view().subviews().empty());
    ASSERT_TRUE(screen.viewLoadError().has_value());
    // viewDidLoad runs once despite the error, and nothing else is logged because the controller
    // is never put in a window.
    EXPECT_EQ(log, std::vector<std::string>{"Broken:viewDidLoad"});
}

}  // namespace
}  // namespace platform::ui::test
