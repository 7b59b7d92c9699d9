/*
 * Checks price look-ups against a fake store. Product ids go in, and a dictionary from id to
 * formatted price comes back through a callback on a later turn of the loop. The fixture sets up
 * the store's products and collects each answer, so the tests can count answers as well as read
 * them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/fake/FakeStore.h"
#include "purchase/ItemInfo.h"
#include "support/FakePlatformTest.h"

namespace {

class ItemInfoTest : public platform::fake::FakePlatformTest {
  protected:
    ItemInfoTest() {
        store().setProducts({{"jp.quarlo.dia900", "1080", "ja_JP", "900ダイヤ"},
                             {"jp.quarlo.world", "9.99", "en_US", "World"},
                             {"jp.quarlo.arabic", "120", "ar_EG", "Arabic"},
                             {"jp.quarlo.free", "not a price", "ja_JP", "Free"}});
        info.setDidReceiveResponse([this](const StringDictionary& prices) { answers.push_back(prices); });
    }
    platform::fake::FakeStore& store() { return fakes.app().store(); }

    ItemInfo info;
    std::vector<StringDictionary> answers;
};

TEST_F(ItemInfoTest, AnswersWithThePricesAsTheLocalesFormatterWritesThem) {
    // Three of the five ids are answered. The price that is not a number and the id unknown to the
    // store are left out without spoiling the rest. 9.99 becomes "10", rounded to a whole number,
    // and the ar_EG price of 120 is written in Arabic-Indic digits.
    info.productsRequestStartForIds(
        {"jp.quarlo.dia900", "jp.quarlo.world", "jp.quarlo.arabic", "jp.quarlo.free", "jp.quarlo.unknown"});
    EXPECT_TRUE(answers.empty());
    fakes.runUntilIdle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0],
              (StringDictionary{
                  {"jp.quarlo.dia900", "1080"}, {"jp.quarlo.world", "10"}, {"jp.quarlo.arabic", "١٢٠"}}));
    EXPECT_EQ(info.runningRequests(), 0u);
}

TEST_F(ItemInfoTest, OverlappingLookUpsAnswerTheCallbackSetLastAndFailuresNotAtAll) {
    info.productsRequestStartForIds({"jp.quarlo.dia900"});
    info.productsRequestStartForIds({"jp.quarlo.world"});
    std::vector<StringDictionary> later;
    // Replaced while both requests are still running. The callback is chosen when an answer
    // arrives, so both go to `later` and none to `answers`.
    info.setDidReceiveResponse([&](const StringDictionary& prices) { later.push_back(prices); });
    fakes.runUntilIdle();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(later.size(), 2u);
    // A failed request makes no call, so the count stays at 2, whereas an empty answer below does
    // call back, with an empty dictionary. A caller can therefore not expect one answer per
    // request.
    store().setProductsAnswer(platform::SimulatedStore::ProductsAnswer::Fail);
    info.productsRequestStartForIds({"jp.quarlo.dia900"});
    fakes.runUntilIdle();
    EXPECT_EQ(later.size(), 2u);
    store().setProductsAnswer(platform::SimulatedStore::ProductsAnswer::Empty);
    info.productsRequestStartForIds({"jp.quarlo.dia900"});
    fakes.runUntilIdle();
    ASSERT_EQ(later.size(), 3u);
    EXPECT_TRUE(later[2].empty());
}

TEST_F(ItemInfoTest, AGoneItemInfoIsNeverCalledBack) {
    auto gone = std::make_unique<ItemInfo>();
    gone->setDidReceiveResponse([this](const StringDictionary& prices) { answers.push_back(prices); });
    gone->productsRequestStartForIds({"jp.quarlo.dia900"});
    // Destroyed with its request still running. The answer that the loop would bring must not
    // reach the callback, which went with the object.
    gone.reset();
    fakes.runUntilIdle();
    EXPECT_TRUE(answers.empty());
}

}  // namespace
