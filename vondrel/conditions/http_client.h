#pragma once
// The one HTTPS client of vondrel: blocking GET requests over libcurl with a time-out for the whole
// exchange and the usual verification of the server's certificate. A status of 400 or above, a
// connection or TLS failure and a time-out all end in Failure, said in the user's words by the
// library's error code or the reply's status ("The service did not answer within 12 s").

#include "failure.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace vondrel::http {

using vondrel::Failure;

using Query = std::vector<std::pair<QString, QString>>;

// A reply with a status of 400 or above, with what the server sent with it (as much of the body as
// its bound let in), so that a caller can show the server's own reason.
class StatusFailure : public Failure {
public:
    StatusFailure(long status, QByteArray body);
    long status() const { return _status; }
    const QByteArray& body() const { return _body; }

private:
    long _status;
    QByteArray _body;
};

// A query value with every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded ("+" travels as %2B,
// "," as %2C, a blank as %20).
QString percent_encode(const QString& value);

// `base` + `path` + "?" + the encoded query (no "?" for an empty query). A trailing "/" of `base`
// is dropped before `path`.
QString make_url(const QString& base, const QString& path, const Query& query = {});

// GET `url`, the whole exchange bounded by `timeout_ms` and the body by `max_bytes`: a reply that
// announces or brings more is abandoned at that point and fails. No headers of our own are sent.
// Returns the body; throws Failure (StatusFailure for a status of 400 or above). When called on a
// thread whose interruption was requested, the transfer is abandoned within about a second.
QByteArray get(const QString& url, int timeout_ms, qint64 max_bytes);

// From now on, requests trust the certificates in `pem` in place of the system's bundle (an empty
// text: the system's bundle again). Tests trust their loopback server's own certificate this way, to
// reach the checks that come after the certificate's signature; the program never calls it.
void set_trusted_certificates(const QByteArray& pem);

}  // namespace vondrel::http
