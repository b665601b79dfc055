/*
 * Runs a loopback HTTPS server on a background thread. The constructor makes a self-signed P-256
 * certificate and an OpenSSL server context; it starts the thread only if all of that worked and
 * the socket listens, and otherwise leaves ctx_ null or fd_ at -1 so isListening() is false. Each
 * connection gets a handshake, a read of the request head, one scripted reply and a close notice.
 * The destructor sets stop_ and joins the thread before it closes the socket.
 */
#include "tls_server.h"

#include "loopback.h"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace testsupport {

// The OpenSSL free functions accept null, so a context that was only partly built is still freed.
struct TlsServer::Context {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    SSL_CTX* ssl = nullptr;
    ~Context() {
        SSL_CTX_free(ssl);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

namespace {

bool add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // The value is parsed in OpenSSL's configuration form; a malformed `names` gives null here and
    // fails the whole certificate.
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A P-256 key and a certificate for `names` signed by that key, valid from an hour ago for a day.
bool make_self_signed(EVP_PKEY*& key, X509*& cert, const QByteArray& names) {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) return false;
    // Value 2 means X.509 version 3, which extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), long(::getpid()));
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quorvel test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quorvel loopback"), -1, -1, 0);
    // Issuer equals subject: the certificate signs itself.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    // CA:TRUE with keyCertSign lets a client that trusts certificate_pem() accept it as its own
    // root; the chain stops at the first extension that fails.
    return add_extension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
           add_extension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
           add_extension(cert, NID_ext_key_usage, "serverAuth") &&
           add_extension(cert, NID_subject_key_identifier, "hash") &&
           add_extension(cert, NID_subject_alt_name, names.constData()) && X509_sign(cert, key, EVP_sha256()) > 0;
}

QByteArray pem_of(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so it is copied before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray out(data, qsizetype(n));
    BIO_free(bio);
    return out;
}

}  // namespace

TlsServer::TlsServer(QByteArray body) : TlsServer(QList<HttpReply>{HttpReply::json(body)}) {}

TlsServer::TlsServer(QList<HttpReply> script, QByteArray names)
    : ctx_(std::make_unique<Context>()) {
    script_.set(std::move(script));
    // On failure ctx_ is reset and fd_ stays -1, so no thread starts.
    if (!make_self_signed(ctx_->key, ctx_->cert, names)) {
        ctx_.reset();
        return;
    }
    certificate_pem_ = pem_of(ctx_->cert);
    ctx_->ssl = SSL_CTX_new(TLS_server_method());
    if (!ctx_->ssl || SSL_CTX_use_certificate(ctx_->ssl, ctx_->cert) != 1 ||
        SSL_CTX_use_PrivateKey(ctx_->ssl, ctx_->key) != 1) {
        ctx_.reset();
        return;
    }
    fd_ = listen_on_loopback(0, port_);
    if (fd_ < 0) return;
    thread_ = std::thread([this] { serve(); });
}

TlsServer::~TlsServer() {
    // stop_ is set before the join so the accept loop can end; the socket is closed only after the
    // thread has finished with it.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

QString TlsServer::url() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }

void TlsServer::serve() {
    // A client that goes away before the server's close notice (one that refused the certificate's
    // name, say) makes that write fail rather than end the test with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Only this thread's signal mask changes; the test's threads keep theirs.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    accept_until_stopped(fd_, stop_, [this](int client) { answer(client); });
}

void TlsServer::answer(int client) {
    // A client that stalls never holds the server up for long.
    timeval limit{3, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(ctx_->ssl);
    SSL_set_fd(ssl, client);
    // A client that refuses the certificate fails here, so handshakes_ counts completed handshakes
    // only.
    if (SSL_accept(ssl) == 1) {
        ++handshakes_;
        QByteArray head;
        char buf[4096];
        // Reads until the blank line that ends the headers; any body is left unread. The read
        // stops on close, on error or after the 3 s limit.
        while (!head.contains("\r\n\r\n")) {
            const int n = SSL_read(ssl, buf, int(sizeof buf));
            if (n <= 0) break;
            head.append(buf, n);
        }
        // A head cut short is neither recorded nor answered.
        if (head.contains("\r\n\r\n")) {
            script_.record(head);
            const HttpReply reply = script_.next();
            const QByteArray out = status_line(reply) + own_headers(reply) + "Content-Length: " +
                                   QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                                   reply.body;
            // answered_ counts a reply only when all of it was written.
            if (SSL_write(ssl, out.constData(), int(out.size())) == int(out.size())) ++answered_;
            SSL_shutdown(ssl);
        }
    }
    // Clears this thread's OpenSSL error queue so a failure on one connection does not show up on
    // the next.
    ERR_clear_error();
    SSL_free(ssl);
}

}  // namespace testsupport
