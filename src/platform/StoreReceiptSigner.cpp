/*
 * Signs bytes as PKCS #7 with a key pair that is loaded or made on demand. sign asks ensureKeys
 * for the pair, which tries memory, then the two files, then makes a new one. keys_ is set only
 * once a pair is complete and matching, so a failure at any step leaves it empty and the next call
 * tries again.
 */
#include "platform/StoreReceiptSigner.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <ctime>
#include <utility>

#include "platform/Files.h"

namespace platform {

namespace {

constexpr long kCertificateDays = 3650;
constexpr const char* kCommonName = "Quarlo simulated store";

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// The data pointer belongs to the BIO, so the bytes are copied out before it is freed.
std::string memoryText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// The BIO reads the string's own memory without copying it, so the string must outlive the BIO.
BioPtr readingBio(const std::string& bytes) {
    return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// Returns a certificate the caller must free, or null. Subject and issuer are the same name and
// the signature is made with the certificate's own key, which makes it self-signed.
X509* makeCertificate(EVP_PKEY* key) {
    X509* certificate = X509_new();
    if (!certificate)
        return nullptr;
    // Versions count from zero in X.509, so 2 means version 3.
    X509_set_version(certificate, 2);
    // A certificate made again after its files were lost gets another serial number.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(std::time(nullptr)));
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), kCertificateDays * 24 * 60 * 60);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(kCommonName),
                               -1, -1, 0);
    // X509_sign returns the signature's size rather than 1, hence the different comparison.
    if (X509_set_issuer_name(certificate, name) != 1 || X509_set_pubkey(certificate, key) != 1 ||
        X509_sign(certificate, key, EVP_sha256()) <= 0) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

}  // namespace

// Owns both OpenSSL objects. Either may be null, since the free functions accept that, so a
// half-filled pair can simply be dropped on an early return.
struct StoreReceiptSigner::Keys {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    ~Keys() {
        EVP_PKEY_free(key);
        X509_free(certificate);
    }
};

StoreReceiptSigner::StoreReceiptSigner(std::string folder) : folder_(std::move(folder)) {}

// Defined here because the unique_ptr needs the complete type Keys to destroy it.
StoreReceiptSigner::~StoreReceiptSigner() = default;

bool StoreReceiptSigner::ensureKeys() {
    return keys_ || readKeys() || makeKeys();
}

bool StoreReceiptSigner::readKeys() {
    const auto keyText = Files::read(folder_ + "/" + kKeyFile);
    const auto certificateText = Files::read(folder_ + "/" + kCertificateFile);
    if (!keyText || !certificateText)
        return false;
    auto keys = std::make_unique<Keys>();
    keys->key = PEM_read_bio_PrivateKey(readingBio(*keyText).get(), nullptr, nullptr, nullptr);
    keys->certificate = PEM_read_bio_X509(readingBio(*certificateText).get(), nullptr, nullptr, nullptr);
    // Both files may parse and still not belong together, for instance when one was replaced
    // alone. Such a pair is refused, and ensureKeys goes on to make a new one.
    if (!keys->key || !keys->certificate || X509_check_private_key(keys->certificate, keys->key) != 1)
        return false;
    keys_ = std::move(keys);
    return true;
}

// A pair that cannot be read is replaced: nobody checks the old receipts' signatures against it.
bool StoreReceiptSigner::makeKeys() {
    auto keys = std::make_unique<Keys>();
    keys->key = EVP_EC_gen("P-256");
    keys->certificate = keys->key ? makeCertificate(keys->key) : nullptr;
    if (!keys->certificate)
        return false;
    BioPtr keyPem(BIO_new(BIO_s_mem()));
    BioPtr certificatePem(BIO_new(BIO_s_mem()));
    if (!keyPem || !certificatePem ||
        PEM_write_bio_PrivateKey(keyPem.get(), keys->key, nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(certificatePem.get(), keys->certificate) != 1)
        return false;
    // The two writes are separate. If the second fails, the new key may lie beside an older
    // certificate, which the match check in readKeys detects on the next attempt.
    if (!Files::writeAtomically(folder_ + "/" + kKeyFile, memoryText(keyPem.get()), 0600,
                                Durability::Durable) ||
        !Files::writeAtomically(folder_ + "/" + kCertificateFile, memoryText(certificatePem.get()), 0600,
                                Durability::Durable))
        return false;
    keys_ = std::move(keys);
    return true;
}

std::optional<Bytes> StoreReceiptSigner::sign(const Bytes& content, Content kind) {
    if (!ensureKeys())
        return std::nullopt;
    BioPtr input = readingBio(content);
    // PKCS7_BINARY keeps OpenSSL from converting line ends, which would alter the DER content. A
    // detached signature leaves the content out of the result.
    const int flags = PKCS7_BINARY | (kind == Content::Detached ? PKCS7_DETACHED : 0);
    PKCS7* signedData =
        input ? PKCS7_sign(keys_->certificate, keys_->key, nullptr, input.get(), flags) : nullptr;
    if (!signedData)
        return std::nullopt;
    // With a null pointer i2d_PKCS7 allocates the buffer itself, so it is released with
    // OPENSSL_free after the copy.
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(signedData, &der);
    PKCS7_free(signedData);
    if (length <= 0)
        return std::nullopt;
    Bytes out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    return out;
}

// Gives the 20 raw digest bytes, not hex text, or empty bytes if the digest fails.
Bytes StoreReceiptSigner::sha1(const Bytes& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha1(), nullptr) != 1)
        return Bytes();
    return Bytes(reinterpret_cast<const char*>(digest), length);
}

}  // namespace platform
