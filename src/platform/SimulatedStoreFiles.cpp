/*
 * Keeps the simulated store's queue in a JSON file and writes the receipt that goes with it.
 * Transactions pass out through transactionJson and back through transactionFrom, which must agree
 * on member names and on which members are optional. The readers throw on bad input, and load
 * turns that into an empty queue. For receipts, receiptContent gathers the purchases, the signer
 * wraps the encoded bytes, and writeReceipt stores the result or whatever receiptState_ calls for
 * instead. serial_ is saved with the queue and also goes into each receipt.
 */
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "platform/SimulatedStore.h"
#include "platform/StoreReceiptContent.h"
#include "platform/StoreReceiptSigner.h"

namespace platform {

namespace {

constexpr int kFileVersion = 1;
constexpr const char* kCorruptReceipt = "This is no receipt.";

// GLib allocates the text, so it is copied and then released with g_free. Receipts need this form
// because they are binary DER, while a JSON string must be valid UTF-8 to be dumped.
std::string base64(const Bytes& bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out = text;
    g_free(text);
    return out;
}

Bytes unbase64(const std::string& text) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    Bytes out(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return out;
}

nlohmann::json transactionJson(const PaymentTransaction& transaction) {
    nlohmann::json out = {
        {"identifier", transaction.transactionIdentifier},
        {"state", static_cast<int>(transaction.transactionState)},
        {"productIdentifier", transaction.payment.productIdentifier},
        {"quantity", transaction.payment.quantity},
        {"date", transaction.transactionDate},
    };
    if (transaction.error)
        out["error"] = {{"code", transaction.error->code}, {"description", transaction.error->description}};
    if (transaction.transactionReceipt)
        out["receipt"] = base64(*transaction.transactionReceipt);
    if (transaction.originalTransactionIdentifier)
        out["original"] = *transaction.originalTransactionIdentifier;
    return out;
}

// The range check relies on Deferred being the last enumerator: a state added after it would be
// written by toJson but refused here, and load would then set the whole file aside. The numbers
// live in saved files, so reordering the enumerators changes what those files mean.
PaymentTransactionState stateFrom(const nlohmann::json& value) {
    const int state = value.get<int>();
    if (state < 0 || state > static_cast<int>(PaymentTransactionState::Deferred))
        throw std::out_of_range("unknown transaction state");
    return static_cast<PaymentTransactionState>(state);
}

// Required members are read with at, which throws when one is missing, and get throws on a wrong
// type. The optional ones are looked for first, since transactionJson leaves them out when they
// are unset.
PaymentTransaction transactionFrom(const nlohmann::json& in) {
    PaymentTransaction transaction;
    transaction.transactionIdentifier = in.at("identifier").get<std::string>();
    transaction.transactionState = stateFrom(in.at("state"));
    transaction.payment.productIdentifier = in.at("productIdentifier").get<std::string>();
    transaction.payment.quantity = in.at("quantity").get<int>();
    transaction.transactionDate = in.at("date").get<double>();
    if (in.contains("error")) {
        StoreError error;
        error.code = in["error"].at("code").get<int>();
        error.description = in["error"].at("description").get<std::string>();
        transaction.error = error;
    }
    if (in.contains("receipt"))
        transaction.transactionReceipt = unbase64(in["receipt"].get<std::string>());
    if (in.contains("original"))
        transaction.originalTransactionIdentifier = in["original"].get<std::string>();
    return transaction;
}

}  // namespace

nlohmann::json SimulatedStore::toJson() const {
    nlohmann::json transactions = nlohmann::json::array();
    for (const auto& record : records_) {
        nlohmann::json entry = transactionJson(record->transaction);
        if (record->plan)
            entry["plan"] = record->plan->text();
        if (record->settleAt)
            entry["settleAt"] = *record->settleAt;
        transactions.push_back(std::move(entry));
    }
    nlohmann::json finished = nlohmann::json::array();
    for (const auto& entry : finished_)
        finished.push_back({{"identifier", entry.identifier},
                            {"productIdentifier", entry.productIdentifier},
                            {"state", static_cast<int>(entry.state)}});
    return {{"version", kFileVersion},
            {"serial", serial_},
            {"transactions", transactions},
            {"finished", finished}};
}

// Appends to records_ and finished_ without clearing them, so both must be empty beforehand. An
// exception midway leaves the entries read so far in place, which is why load resets all three
// members when it catches one.
void SimulatedStore::readJson(const nlohmann::json& file) {
    serial_ = file.at("serial").get<std::uint64_t>();
    for (const auto& entry : file.at("transactions")) {
        auto record = std::make_unique<Record>();
        record->transaction = transactionFrom(entry);
        // The plan is kept in the text form of StoreOutcome. Text that parse does not know gives
        // no plan rather than an exception, so the transaction itself survives.
        if (entry.contains("plan"))
            record->plan = StoreOutcome::parse(entry["plan"].get<std::string>());
        if (entry.contains("settleAt"))
            record->settleAt = entry["settleAt"].get<double>();
        records_.push_back(std::move(record));
    }
    for (const auto& entry : file.at("finished"))
        finished_.push_back({entry.at("identifier").get<std::string>(),
                             entry.at("productIdentifier").get<std::string>(), stateFrom(entry.at("state"))});
}

// A file that cannot be read is kept aside under another name rather than overwritten by the next
// change, so the transactions it holds are not lost to a later look.
void SimulatedStore::load() {
    const std::string path = config_.folder + "/" + kQueueFile;
    const auto text = Files::read(path);
    if (!text)
        return;
    try {
        readJson(nlohmann::json::parse(*text));
        return;
    } catch (const std::exception&) {
        // nlohmann::json reports a missing or mistyped member, stateFrom an unknown state.
        records_.clear();
        finished_.clear();
        serial_ = 0;
    }
    const std::string aside = path + ".unreadable";
    std::rename(path.c_str(), aside.c_str());
}

// A failed write keeps the queue in memory for this run; the next change writes it again.
void SimulatedStore::save() {
    // Durability follows the configuration here, whereas the receipt is written as Replaceable: it
    // can be made again from records_, but the queue cannot be made from anything else.
    Files::writeAtomically(config_.folder + "/" + kQueueFile, toJson().dump(1) + "\n", 0600,
                           config_.durability);
}

// The pointers are read during the call and not kept. An empty list is fine and gives a receipt
// without purchases.
Bytes SimulatedStore::receiptContent(const std::vector<const PaymentTransaction*>& purchases) const {
    StoreReceiptContent content;
    content.bundleIdentifier = config_.bundleIdentifier;
    content.appVersion = config_.appVersion;
    content.originalAppVersion = config_.originalAppVersion;
    content.opaqueValue = std::to_string(serial_);
    // The hash covers the opaque value followed directly by the bundle identifier: serial 12 and
    // "com.example.game" are hashed as "12com.example.game". The two fields must therefore be set
    // from the same serial_.
    content.hash = StoreReceiptSigner::sha1(content.opaqueValue + config_.bundleIdentifier);
    content.creationDate = StoreReceiptContent::dateText(loop_.now());
    for (const PaymentTransaction* transaction : purchases) {
        StoreReceiptPurchase purchase;
        // A negative quantity becomes 0 before the cast; otherwise -1 would turn into
        // 18446744073709551615.
        purchase.quantity = static_cast<std::uint64_t>(std::max(transaction->payment.quantity, 0));
        purchase.productIdentifier = transaction->payment.productIdentifier;
        purchase.transactionIdentifier = transaction->transactionIdentifier;
        // A transaction without an original counts as its own original, so the attribute is filled
        // either way.
        purchase.originalTransactionIdentifier =
            transaction->originalTransactionIdentifier.value_or(transaction->transactionIdentifier);
        purchase.purchaseDate = StoreReceiptContent::dateText(transaction->transactionDate);
        purchase.originalPurchaseDate = purchase.purchaseDate;
        content.purchases.push_back(purchase);
    }
    return content.encode();
}

// The same form as the receipt file, but listing just this transaction. None when the signer has
// no key or cannot sign.
std::optional<Bytes> SimulatedStore::transactionReceipt(const PaymentTransaction& transaction) {
    return signer_->sign(receiptContent({&transaction}));
}

void SimulatedStore::writeReceipt() const {
    const std::string path = config_.folder + "/" + kReceiptFile;
    switch (receiptState_) {
        case ReceiptState::NoLocation:
            return;
        case ReceiptState::Missing:
            ::unlink(path.c_str());
            return;
        case ReceiptState::Corrupt:
            Files::writeAtomically(path, kCorruptReceipt, 0600, Durability::Replaceable);
            return;
        case ReceiptState::Valid:
            break;
    }
    // Only purchased and restored transactions are listed; purchasing, failed and deferred ones
    // have bought nothing. The pointers stay good because records_ is not changed before the
    // content is encoded.
    std::vector<const PaymentTransaction*> listed;
    for (const auto& record : records_) {
        const auto state = record->transaction.transactionState;
        if (state == PaymentTransactionState::Purchased || state == PaymentTransactionState::Restored)
            listed.push_back(&record->transaction);
    }
    // Without a key the receipt cannot be made; the old one stays, as a refresh that fails leaves it.
    if (auto signedReceipt = signer_->sign(receiptContent(listed)))
        Files::writeAtomically(path, *signedReceipt, 0600, Durability::Replaceable);
}

}  // namespace platform
