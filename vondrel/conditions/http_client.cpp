#include "http_client.h"

#include "text/number_text.h"

#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace vondrel::http {

namespace {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    QByteArray bytes;
    qint64 max_bytes = 0;
    bool too_large = false;
};

// Stops the transfer (by taking less than it was given) as soon as the body would pass its bound.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const size_t n = size * count;
    if (qint64(n) > body->max_bytes - body->bytes.size()) {
        body->too_large = true;
        return 0;
    }
    body->bytes.append(data, qsizetype(n));
    return n;
}

// The head of a reply: the forecast's is well under 1 KiB. One that passes this bound, or a header
// line that never ends (libcurl gives up on such a line with an out-of-memory code), fails as too
// large rather than as a shortage of memory.
constexpr qint64 HEAD_MAX_BYTES = 64 * 1024;

struct Head {
    qint64 bytes = 0;
    bool done = false;  // the blank line after the last header has come
    bool too_large = false;
    QByteArray location;  // the last reply's redirect target
};

size_t collect_head(char* data, size_t size, size_t count, void* user) {
    auto* head = static_cast<Head*>(user);
    const size_t n = size * count;
    const QByteArrayView line(data, qsizetype(n));
    if (line.startsWith("HTTP/")) {  // a new reply (after an interim one or a redirect)
        head->bytes = 0;
        head->done = false;
        head->location.clear();
    }
    head->bytes += qint64(n);
    if (head->bytes > HEAD_MAX_BYTES) {
        head->too_large = true;
        return 0;
    }
    if (line == "\r\n" || line == "\n") head->done = true;
    if (line.size() > 9 && QByteArrayView(line.first(9)).compare("location:", Qt::CaseInsensitive) == 0)
        head->location = line.sliced(9).trimmed().toByteArray();
    return n;
}

bool stop_requested() {
    QThread* thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

int abort_check(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return stop_requested() ? 1 : 0; }

// How long the transfer may wait for the network before it looks again whether it should stop.
constexpr int STOP_CHECK_MS = 50;

// Runs the transfer of `h` to its end, abandoning it within STOP_CHECK_MS of a stop request (a
// blocking perform looks only about once a second while the server is silent).
CURLcode perform(CURL* h) {
    CURLM* multi = curl_multi_init();
    if (!multi) return curl_easy_perform(h);
    if (curl_multi_add_handle(multi, h) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return curl_easy_perform(h);
    }
    CURLcode rc = CURLE_GOT_NOTHING;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            rc = CURLE_OUT_OF_MEMORY;
            break;
        }
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg == CURLMSG_DONE) {
                rc = m->data.result;
                done = true;
            }
        }
        if (done || running == 0) break;
        if (stop_requested()) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, STOP_CHECK_MS, nullptr);
    }
    curl_multi_remove_handle(multi, h);
    curl_multi_cleanup(multi);
    return rc;
}

std::mutex trusted_mutex;
QByteArray& trusted_pem() {
    static QByteArray pem;
    return pem;
}

// Codes of OpenSSL's certificate check (X509_V_ERR_*), as libcurl reports them for a refused
// certificate. When OpenSSL trusted the chain, libcurl's own check of the name is what refused it,
// and it reports 0 or 1 (its "not X509_V_OK").
constexpr long CERT_VERIFIED = 0;
constexpr long CERT_NAME_REFUSED_BY_CURL = 1;
constexpr long CERT_NOT_YET_VALID = 9;
constexpr long CERT_HAS_EXPIRED = 10;
constexpr long CERT_HOSTNAME_MISMATCH = 62;
constexpr long CERT_IP_ADDRESS_MISMATCH = 64;

QString seconds_text(int ms) { return kit::text::qgeneral(ms / 1000.0); }

// A failed transfer in the user's words, by libcurl's code: never the library's own, which names
// its innards ("Protocol "http" not supported or disabled in libcurl", "OpenSSL/3.0: error:0A00010B").
QString failure_text(CURL* h, CURLcode rc, long status, const QByteArray& location, int timeout_ms) {
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL: {
        if (status < 300 || status > 399) return QStringLiteral("Only http and https addresses can be asked");
        const QString scheme = QUrl(QString::fromUtf8(location)).scheme().toLower();
        if (scheme == QLatin1String("http")) return QStringLiteral("Redirect to a plain http address refused");
        return QStringLiteral("Redirect to an address that is not https refused");
    }
    case CURLE_TOO_MANY_REDIRECTS: {
        long count = 0;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &count);
        return QStringLiteral("Gave up after %1 redirects").arg(count);
    }
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("The service did not answer within %1 s").arg(seconds_text(timeout_ms));
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verdict = -1;
        curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verdict);
        if (verdict == CERT_VERIFIED || verdict == CERT_NAME_REFUSED_BY_CURL || verdict == CERT_HOSTNAME_MISMATCH ||
            verdict == CERT_IP_ADDRESS_MISMATCH)
            return QStringLiteral("The service's certificate is for another address");
        if (verdict == CERT_HAS_EXPIRED) return QStringLiteral("The service's certificate has expired");
        if (verdict == CERT_NOT_YET_VALID) return QStringLiteral("The service's certificate is not valid yet");
        return QStringLiteral("The service's certificate is not trusted");
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("No secure connection to the service could be made");
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return QStringLiteral("This computer's trusted certificates could not be read");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("The service's address is not a valid address");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("The service's name could not be found (no network?)");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("The proxy's name could not be found");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("The service could not be reached");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("The service closed the connection without an answer");
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QStringLiteral("The connection to the service broke off");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return QStringLiteral("The service's answer could not be read");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("The request was stopped");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("Not enough memory to ask the service");
    default:
        return QStringLiteral("The service could not be asked (network error %1)").arg(int(rc));
    }
}

struct Easy {
    CURL* handle = curl_easy_init();
    ~Easy() {
        if (handle) curl_easy_cleanup(handle);
    }
};

}  // namespace

StatusFailure::StatusFailure(long status, QByteArray body)
    : Failure(QStringLiteral("The service answered with error %1").arg(status)), _status(status), _body(std::move(body)) {}

QString percent_encode(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (unsigned char c : value.toUtf8()) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += QChar(c);
        } else {
            out += QChar('%');
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 15]);
        }
    }
    return out;
}

QString make_url(const QString& base, const QString& path, const Query& query) {
    QString url = base;
    while (url.endsWith('/')) url.chop(1);
    url += path;
    for (size_t i = 0; i < query.size(); ++i) {
        url += (i == 0 ? QChar('?') : QChar('&'));
        url += percent_encode(query[i].first) + '=' + percent_encode(query[i].second);
    }
    return url;
}

void set_trusted_certificates(const QByteArray& pem) {
    const std::lock_guard<std::mutex> lock(trusted_mutex);
    trusted_pem() = pem;
}

QByteArray get(const QString& url, int timeout_ms, qint64 max_bytes) {
    global_init();
    Easy easy;
    if (!easy.handle) throw Failure(QStringLiteral("HTTP client could not be started"));
    CURL* h = easy.handle;
    Body body;
    body.max_bytes = max_bytes;
    const QByteArray url_bytes = url.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url_bytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeout_ms));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    QByteArray trusted;
    {
        const std::lock_guard<std::mutex> lock(trusted_mutex);
        trusted = trusted_pem();
    }
    curl_blob trusted_blob{trusted.data(), size_t(trusted.size()), CURL_BLOB_NOCOPY};
    if (!trusted.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &trusted_blob);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    Head head;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &collect_head);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &head);
    // A reply that announces a larger body is refused before it is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(max_bytes));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &abort_check);
    const CURLcode rc = perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // An error status fails as such, whatever came after its head; its body may say why.
    if (status >= 400 && head.done && !head.too_large) throw StatusFailure(status, body.bytes);
    if (body.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        throw Failure(QStringLiteral("Reply too large (over %1)").arg(kit::text::size_text(max_bytes)));
    bool head_refused = head.too_large || (rc == CURLE_OUT_OF_MEMORY && !head.done);
#if LIBCURL_VERSION_NUM >= 0x080600
    head_refused = head_refused || rc == CURLE_TOO_LARGE;
#endif
    if (head_refused)
        throw Failure(QStringLiteral("Reply headers too large"));
    if (rc != CURLE_OK) throw Failure(failure_text(h, rc, status, head.location, timeout_ms));
    return body.bytes;
}

}  // namespace vondrel::http
