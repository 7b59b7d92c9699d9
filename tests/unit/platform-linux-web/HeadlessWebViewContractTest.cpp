/*
 * Runs the shared web view contract suite against the headless harness.
 */
#include "unit/platform-linux-web/HeadlessHarness.h"
#include "unit/platform-web/WebViewContract.h"

namespace webcontract {
INSTANTIATE_TYPED_TEST_SUITE_P(Headless, WebViewContract, webheadless::HeadlessHarness);
}  // namespace webcontract
