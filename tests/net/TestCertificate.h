/*
 * Builds a one-off EC key and a self-signed certificate with OpenSSL, writes the certificate as
 * PEM, and loads both into a server SSL_CTX; the destructor frees all three objects.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

namespace selvane::test {

// A self-signed certificate made for one test, naming the host by the given
// subjectAltName ("IP:127.0.0.1", "DNS:localhost"), and a server context that
// presents it. The certificate's PEM file is what the client is told to trust.
class TestCertificate {
public:
    TestCertificate(const std::string& altName, const std::string& pemPath) {
        m_key = EVP_EC_gen("prime256v1");
        m_cert = X509_new();
        // Version value 2 means X.509 v3, the version that carries extensions such as
        // subjectAltName.
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        // Valid from an hour ago until an hour from now, so small clock differences do not make it
        // not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("selvane test"), -1, -1, 0);
        // Issuer equals subject, and the certificate is signed with its own key below.
        X509_set_issuer_name(m_cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_cert, m_cert, nullptr, nullptr, 0);
        // If the altName text does not parse, the certificate is left without a subjectAltName.
        if (X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, altName.c_str())) {
            X509_add_ext(m_cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing comes after every field and extension is set, since later changes would not be
        // covered by the signature.
        X509_sign(m_cert, m_key, EVP_sha256());
        if (std::FILE* file = std::fopen(pemPath.c_str(), "w")) {
            PEM_write_X509(file, m_cert);
            std::fclose(file);
        }
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, m_cert);
        SSL_CTX_use_PrivateKey(m_context, m_key);
    }
    ~TestCertificate() {
        SSL_CTX_free(m_context);
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    SSL_CTX* serverContext() const { return m_context; }

private:
    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
    SSL_CTX* m_context = nullptr;
};

}  // namespace selvane::test
