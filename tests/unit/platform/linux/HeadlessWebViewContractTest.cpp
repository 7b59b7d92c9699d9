/*
 * Runs the shared web view contract against the headless Linux harness.
 */
#include "unit/platform/WebViewContract.h"
#include "unit/platform/linux/HeadlessHarness.h"

namespace webcontract {
INSTANTIATE_TYPED_TEST_SUITE_P(Headless, WebViewContract, webheadless::HeadlessHarness);
}  // namespace webcontract
