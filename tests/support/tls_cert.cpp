/*
 * Makes a test certificate authority and a server certificate signed by it, then writes both and
 * the server's key as PEM files. newCert() fills in an unsigned certificate, addExt() gives it its
 * extensions, and signing comes last. A failed key, extension or file write ends the call with
 * std::runtime_error.
 */
#include "support/tls_cert.h"

#include <QFile>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace testing_support {

namespace {

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("key generation failed");
    return key;
}

void addExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension failed");
    // X509_add_ext() stores a copy, placed last by the -1, so the extension made here still has to
    // be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* newCert(EVP_PKEY* key, const char* cn, X509* issuer, long serial) {
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, the version that may carry extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starts an hour back, so that a peer whose clock runs slightly slow accepts it, and ends 3600
    // * 24 * 30 = 2592000 seconds (30 days) from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 30);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // Without an issuer the certificate names itself, as a root does.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

QByteArray certPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own buffer, so the bytes are copied before BIO_free()
    // releases it.
    QByteArray out(data, n);
    BIO_free(bio);
    return out;
}

QByteArray keyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher and no passphrase: the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray out(data, n);
    BIO_free(bio);
    return out;
}

void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

TestCertificate makeTestCertificate(const QString& dir, const QString& hostName) {
    EVP_PKEY* caKey = newKey();
    X509* ca = newCert(caKey, "Quillmont Test Authority", nullptr, 1);
    addExt(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExt(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExt(ca, ca, NID_subject_key_identifier, "hash");
    // Signed after the last extension, because the signature covers them all and a later change
    // would break it.
    X509_sign(ca, caKey, EVP_sha256());

    EVP_PKEY* key = newKey();
    const QByteArray cn = hostName.toLatin1();
    X509* cert = newCert(key, cn.constData(), ca, 2);
    addExt(cert, ca, NID_basic_constraints, "critical,CA:FALSE");
    addExt(cert, ca, NID_ext_key_usage, "serverAuth");
    const QByteArray san = "DNS:" + cn + ",DNS:localhost,IP:127.0.0.1";
    addExt(cert, ca, NID_subject_alt_name, san.constData());
    X509_sign(cert, caKey, EVP_sha256());

    TestCertificate t;
    t.caPem = certPem(ca);
    t.certPem = certPem(cert);
    t.keyPem = keyPem(key);
    t.caFile = dir + QStringLiteral("/test-ca.pem");
    t.certFile = dir + QStringLiteral("/test-server.pem");
    t.keyFile = dir + QStringLiteral("/test-server.key");
    write(t.caFile, t.caPem);
    write(t.certFile, t.certPem);
    write(t.keyFile, t.keyPem);
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    return t;
}

}
