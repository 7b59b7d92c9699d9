/*
 * Turns one line of text into one change of the simulated store. The line is split into words, the
 * first word picks an action from a table, and that action receives the store together with all
 * the words. Every action answers with a string that is empty on success and otherwise tells what
 * was wrong, and the caller gets it unchanged. Settings with a fixed set of choices share one
 * helper and those that take an outcome share another, so the words are checked before the store
 * is touched. Nothing but the table outlives a call.
 */
#include "main/headless/StoreCommand.h"

#include <functional>
#include <map>
#include <vector>

#include "main/headless/CommandArguments.h"
#include "platform/SimulatedStore.h"

namespace headless {

namespace {

using Store = platform::SimulatedStore;
using Words = std::vector<std::string>;
using Action = std::function<std::string(Store&, const Words&)>;

// Joins the words from the given index on with single spaces: "next fail 2" from index 1 becomes
// "fail 2". An index past the end gives an empty string.
std::string rest(const Words& words, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < words.size(); ++i)
        out += (out.empty() ? "" : " ") + words[i];
    return out;
}

// Looks the single argument up by name and hands the value behind it to set, which is not called
// when the lookup fails.
template <typename Value>
std::string choose(const Words& words, const std::map<std::string, Value>& choices,
                   std::function<void(Value)> set) {
    // The size is tested before words[1] is read. A missing or surplus word ends up as "not
    // found", so it gets the same answer as an unknown name.
    const auto found = words.size() == 2 ? choices.find(words[1]) : choices.end();
    if (found == choices.end()) {
        // The map is sorted by key, so the names come out alphabetically and not as the table
        // lists them: "products needs one of empty|fail|normal".
        std::string names;
        for (const auto& [name, value] : choices)
            names += (names.empty() ? "" : "|") + name;
        return words[0] + " needs one of " + names;
    }
    set(found->second);
    return "";
}

// Runs use only with an outcome that parsed. Whatever use returns becomes the answer, so an action
// can still report a failure of its own.
std::string withOutcome(const Words& words,
                        const std::function<std::string(const platform::StoreOutcome&)>& use) {
    const auto outcome = platform::StoreOutcome::parse(rest(words, 1));
    if (!outcome)
        return words[0] +
               " needs an outcome: purchase, fail CODE, cancel, restore, stall or ask, optionally after "
               "defer";
    return use(*outcome);
}

std::string setPrice(Store& store, const Words& words) {
    if (words.size() < 3 || words.size() > 4)
        return "price needs a product, a price and optionally a locale";
    // This is a copy, so the store sees no change until the whole list goes back through
    // setProducts.
    auto products = store.products();
    // These values stand as they are for a new product, with its identifier also in the last
    // field. For a known one the title is carried over below and the rest is replaced, so a price
    // without a locale sets ja_JP whatever the entry had before.
    platform::StoreProduct product{words[1], words[2], words.size() == 4 ? words[3] : "ja_JP", words[1]};
    bool known = false;
    for (auto& entry : products) {
        if (entry.productIdentifier == product.productIdentifier) {
            product.localizedTitle = entry.localizedTitle;
            entry = product;
            known = true;
        }
    }
    if (!known)
        products.push_back(product);
    store.setProducts(products);
    return "";
}

std::string forget(Store& store, const Words& words) {
    if (words.size() != 2)
        return "forget needs a product";
    auto products = store.products();
    // A product that is not in the list removes nothing and still counts as success.
    std::erase_if(products, [&](const auto& product) { return product.productIdentifier == words[1]; });
    store.setProducts(products);
    return "";
}

// Built on the first call and kept until the program ends, so the iterator that apply() takes from
// it stays valid while the action runs.
const std::map<std::string, Action>& actions() {
    static const std::map<std::string, Action> table = {
        {"payments",
         [](Store& store, const Words& words) {
             // The value type is spelled out in calls of choose because it cannot be deduced from
             // a braced list or a lambda.
             return choose<bool>(words, {{"on", true}, {"off", false}},
                                 [&](bool allowed) { store.setCanMakePayments(allowed); });
         }},
        {"next",
         [](Store& store, const Words& words) {
             return withOutcome(words, [&](const auto& outcome) {
                 store.queueOutcome(outcome);
                 return std::string();
             });
         }},
        {"default",
         [](Store& store, const Words& words) {
             return withOutcome(words, [&](const auto& outcome) {
                 store.setDefaultOutcome(outcome);
                 return std::string();
             });
         }},
        {"settle",
         [](Store& store, const Words& words) {
             return withOutcome(words, [&](const auto& outcome) {
                 // The one action that can fail after its words were accepted: the store answers
                 // false when it had nothing to settle.
                 return store.settlePending(outcome) ? std::string() : std::string("no payment is waiting");
             });
         }},
        {"products",
         [](Store& store, const Words& words) {
             return choose<Store::ProductsAnswer>(words,
                                                  {{"normal", Store::ProductsAnswer::Normal},
                                                   {"empty", Store::ProductsAnswer::Empty},
                                                   {"fail", Store::ProductsAnswer::Fail}},
                                                  [&](auto answer) { store.setProductsAnswer(answer); });
         }},
        {"refresh",
         [](Store& store, const Words& words) {
             return choose<Store::RefreshAnswer>(words,
                                                 {{"renew", Store::RefreshAnswer::Renew},
                                                  {"stale", Store::RefreshAnswer::Stale},
                                                  {"fail", Store::RefreshAnswer::Fail}},
                                                 [&](auto answer) { store.setRefreshAnswer(answer); });
         }},
        {"receipt",
         [](Store& store, const Words& words) {
             return choose<Store::ReceiptState>(words,
                                                {{"valid", Store::ReceiptState::Valid},
                                                 {"missing", Store::ReceiptState::Missing},
                                                 {"corrupt", Store::ReceiptState::Corrupt},
                                                 {"none", Store::ReceiptState::NoLocation}},
                                                [&](auto state) { store.setReceiptState(state); });
         }},
        {"price", setPrice},
        {"forget", forget},
        {"deliver",
         [](Store& store, const Words& words) {
             // Both returns build a std::string because a lambda without a declared return type
             // needs the same type in each of them.
             if (words.size() != 1)
                 return std::string("deliver takes no arguments");
             store.deliverUnfinished();
             return std::string();
         }},
    };
    return table;
}

}  // namespace

std::string StoreCommand::apply(platform::SimulatedStore& store, const std::string& text) {
    const Words words = CommandArguments::words(text);
    // Guards words[0] below against blank input.
    if (words.empty())
        return "store needs what to change";
    const auto action = actions().find(words[0]);
    if (action == actions().end())
        return "unknown store setting: " + words[0];
    // The command word stays at index 0, so arguments start at index 1 and a size of 2 means one
    // argument.
    return action->second(store, words);
}

// Written by hand: a change to actions() or to the outcome forms has to be repeated here.
const char* StoreCommand::usage() {
    return "payments on|off | next OUTCOME | default OUTCOME | settle OUTCOME | products normal|empty|fail\n"
           "  | price PRODUCT PRICE [LOCALE] | forget PRODUCT | refresh renew|stale|fail\n"
           "  | receipt valid|missing|corrupt|none | deliver\n"
           "  OUTCOME: [defer] purchase | fail CODE | cancel | restore | stall | ask\n";
}

}  // namespace headless
