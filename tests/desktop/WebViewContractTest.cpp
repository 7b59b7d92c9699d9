/*
 * Runs the shared web view contract tests against the GTK harness.
 */
#include "WebViewGtkHarness.h"
#include "unit/platform/WebViewContract.h"

namespace webcontract {
// Stays in the suite's namespace, since the macro takes its unqualified name.
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, WebViewContract, desktoptest::WebViewGtkHarness);
}  // namespace webcontract
