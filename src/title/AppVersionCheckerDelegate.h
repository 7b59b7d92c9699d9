#pragma once

#include <memory>

// The update checker's delegate. Every operation is optional: the checker asks respondsTo() before it
// calls one, and a delegate answers only the operations it overrides.
class AppVersionCheckerDelegate {
  public:
    enum class Operation { OpenBrowser, DidShowUpdateDialog, UserDidLaunchAppStore, UserDidCancel };

    AppVersionCheckerDelegate() = default;
    // A copied delegate is another object with a lifetime of its own.
    AppVersionCheckerDelegate(const AppVersionCheckerDelegate&) : AppVersionCheckerDelegate() {}
    AppVersionCheckerDelegate& operator=(const AppVersionCheckerDelegate&) { return *this; }
    virtual ~AppVersionCheckerDelegate() = default;

    virtual bool respondsTo(Operation operation) const { return false; }

    // The answer's browser version is at least the application's own.
    virtual void openBrowser() {}
    virtual void versionCheckerDidShowUpdateDialog() {}
    virtual void versionCheckerUserDidLaunchAppStore() {}
    virtual void versionCheckerUserDidCancel() {}

    // Expires when the delegate goes, so the checker never calls a released delegate.
    std::weak_ptr<const void> delegateLifetime() const { return lifetime_; }

  private:
    std::shared_ptr<const char> lifetime_ = std::make_shared<const char>(0);
};
