/*
 * Makes a one-off certificate authority and a server certificate it signs, then writes both
 * certificates and the server's private key as PEM files. MakeThrowawayCa makes two P-256 keys,
 * builds a self-signed CA certificate with CA extensions, and then builds a server certificate
 * that takes the CA's subject as its issuer and lists every given name as a subject alternative
 * name, signed with the CA key. Any failing step returns false, with a short reason put into
 * *error when error is non-null. A failure while writing can leave the files already written in
 * place.
 */
#include "tools/certs/throwaway_ca.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sr_certs {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// EVP_EC_gen yields null when generation fails, so the returned pointer is empty and the caller
// checks it.
KeyPtr MakeKey() {
    return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// The context is set without a config database, and its issuer and subject are filled in so that
// value strings such as "hash" or "keyid:always" can read the keys they refer to. A new extension
// goes at the end of the certificate's list (-1).
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) {
        return false;
    }
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return added;
}

// The certificate gets a 16-byte random serial, X.509 v3 (version value 2), and a validity that
// starts an hour back and lasts 365 days (60*60*24*365 = 31,536000 seconds). With a null issuer it
// names itself as issuer, which makes it self-signed. Signing is left to the caller.
CertPtr MakeCert(EVP_PKEY* key, const std::string& commonName, X509* issuer) {
    CertPtr cert(X509_new(), &X509_free);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f; // a positive serial number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_set_version(cert.get(), 2);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Stonereach test"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

// A certificate is written when cert is non-null, and otherwise key is written unencrypted as a
// private key.
bool WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    // The key file is private from its first byte on: created 0600, and a file
    // left by an earlier run is narrowed before the new key goes in.
    const mode_t mode = cert ? 0644 : 0600;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    // Calling fchmod also sets the exact mode whatever the umask did to open's mode. Once fdopen
    // succeeds, fclose closes fd.
    FILE* file = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (!file) {
        ::close(fd);
        return false;
    }
    const bool written =
        cert ? PEM_write_X509(file, cert) == 1
             : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // A full disk may only show when the buffered bytes are flushed.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool IsAddress(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789.") == std::string::npos;
}

// Returns false so that each caller can return its result directly.
bool Fail(std::string* error, const char* why) {
    if (error) {
        *error = why;
    }
    return false;
}

} // namespace

bool MakeThrowawayCa(const std::string& folder, const std::vector<std::string>& names,
                     CaFiles& files, std::string* error) {
    if (names.empty()) {
        return Fail(error, "no server name given");
    }
    KeyPtr caKey = MakeKey();
    KeyPtr serverKey = MakeKey();
    if (!caKey || !serverKey) {
        return Fail(error, "key generation failed");
    }

    CertPtr ca = MakeCert(caKey.get(), "Stonereach throw-away CA", nullptr);
    // The signature covers the extensions, so it comes last. The CA's subject key identifier must
    // be in place before the server's authority key identifier ("keyid:always") reads it from the
    // CA.
    if (!AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0) {
        return Fail(error, "CA certificate failed");
    }

    std::string altNames;
    for (const std::string& name : names) {
        altNames +=
            (altNames.empty() ? "" : ",") + std::string(IsAddress(name) ? "IP:" : "DNS:") + name;
    }
    // The first name also becomes the server certificate's common name.
    CertPtr server = MakeCert(serverKey.get(), names.front(), ca.get());
    if (!AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !AddExtension(server.get(), ca.get(), NID_subject_alt_name, altNames) ||
        !AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(server.get(), caKey.get(), EVP_sha256()) == 0) {
        return Fail(error, "server certificate failed");
    }

    // The folder must already exist, because WritePem only creates files.
    files.caCertPath = folder + "/ca.pem";
    files.serverCertPath = folder + "/server.pem";
    files.serverKeyPath = folder + "/server.key";
    if (!WritePem(files.caCertPath, ca.get(), nullptr) ||
        !WritePem(files.serverCertPath, server.get(), nullptr) ||
        !WritePem(files.serverKeyPath, nullptr, serverKey.get())) {
        return Fail(error, "writing the PEM files failed");
    }
    return true;
}

} // namespace sr_certs
