/*
 * Answers scripts from a table checked first, so a result set for "navigator.userAgent" overrides
 * both the registered and built-in agent.
 */
#include "platform/fake/FakeWebEngine.h"

namespace platform::fake {

std::string FakeWebEngine::evaluateScriptInHiddenWebView(const std::string& script) {
    ++evaluations_;
    lastScript_ = script;
    if (auto it = results_.find(script); it != results_.end())
        return it->second;
    if (script == "navigator.userAgent")
        return registered_.empty() ? kEngineUserAgent : registered_;
    return {};
}

}  // namespace platform::fake
