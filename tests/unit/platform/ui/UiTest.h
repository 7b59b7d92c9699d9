/*
 * Gives tests of views and windows a set of installed platform services and a controller that logs
 * its callbacks. The fixture installs pointers to its own run loop, notification centre and alert
 * centre before a test body runs, so queued work and timed changes wait until the test drives
 * `loop`. Teardown replaces them with empty services. Recording controllers append to a log owned
 * by the test, so one vector shows the order of calls across several screens.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/AlertCenter.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/fake/FakeRunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui::test {

// The services the view model uses: a virtual clock, a notification centre, an alert centre and the
// repository's resources.
class UiTest : public ::testing::Test {
  protected:
    UiTest() { install(DeviceProfile{}); }
    ~UiTest() override {
        // The shared animator outlives the fixture, so it is reset while the loop still exists.
        // The empty services then drop the pointers to the members, which are destroyed right
        // after this body.
        Animator::shared().reset();
        platform::install(Services{});
    }

    // May be called again after the constructor's call: the loop and centres stay the same, only
    // the profile changes and the animator starts afresh. A test that needs another device calls
    // it before making its window.
    void install(const DeviceProfile& profile) {
        Services services;
        services.runLoop = &loop;
        services.notificationCenter = &notifications;
        services.alertCenter = &alerts;
        services.paths.resourcesDirectory = QUARLO_RESOURCES_DIR;
        services.deviceProfile = profile;
        platform::install(services);
        Animator::shared().reset();
    }

    fake::FakeRunLoop loop;
    NotificationCenter notifications;
    AlertCenter alerts;
};

// A controller that writes its life cycle and touches into a shared log as "<name>:<event>".
class RecordingController : public ViewController {
  public:
    // `log` is kept by reference and must outlive the controller, because the destructor still
    // writes to it.
    RecordingController(std::string name, std::vector<std::string>& log, std::string nibName = "")
        : ViewController(std::move(nibName)), name_(std::move(name)), log_(log) {}
    ~RecordingController() override { log_.push_back(name_ + ":released"); }

    std::string className() const override { return name_; }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool animated) override {
        note(animated ? "viewWillAppear(animated)" : "viewWillAppear");
    }
    void viewDidAppear(bool animated) override {
        note(animated ? "viewDidAppear(animated)" : "viewDidAppear");
    }
    void viewWillDisappear(bool animated) override {
        note(animated ? "viewWillDisappear(animated)" : "viewWillDisappear");
    }
    void viewDidDisappear(bool animated) override {
        note(animated ? "viewDidDisappear(animated)" : "viewDidDisappear");
    }
    void viewWillLayoutSubviews() override { note("viewWillLayoutSubviews"); }
    // The tag is read from the touched view, not from the controller's root view, so the entry
    // tells which view the touch fell on.
    void touchesBegan(const Touch& touch) override {
        note("touchesBegan tag:" + std::to_string(touch.view->tag()));
    }
    void touchesEnded(const Touch& touch) override {
        note("touchesEnded tag:" + std::to_string(touch.view->tag()));
    }

  private:
    void note(const std::string& event) { log_.push_back(name_ + ":" + event); }

    std::string name_;
    std::vector<std::string>& log_;
};

}  // namespace platform::ui::test
