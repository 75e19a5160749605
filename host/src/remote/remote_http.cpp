/*
 * Parses the head of an HTTP/1.1 request from the bytes received so far, decides where the request
 * goes and builds the complete responses sent back. readRequestHead waits for the blank line, caps
 * the size, and splits the request line and headers under strict CR LF rules. routeRequest then
 * allows only GET on the page path, and a WebSocket upgrade on /ws whose key and Origin check out.
 * Every response carries its length and no-store and framing headers, and closes the connection.
 */
#include "remote/remote_http.h"

namespace rv {

namespace {

const QByteArray kHeadEnd = QByteArrayLiteral("\r\n\r\n");

bool isTokenChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // These are the punctuation marks HTTP allows in a token besides letters and digits.
  return QByteArrayLiteral("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray& text) {
  if (text.isEmpty()) return false;
  for (char c : text) {
    if (!isTokenChar(c)) return false;
  }
  return true;
}

// A comma-separated header list (Connection, Upgrade) holding `word`, in any
// letter case.
bool listHas(const std::optional<QByteArray>& value, const QByteArray& word) {
  if (!value) return false;
  for (const QByteArray& item : value->split(',')) {
    // Example: "keep-alive, Upgrade" holds upgrade. The word passed in must already be lowercase.
    if (item.trimmed().toLower() == word) return true;
  }
  return false;
}

QByteArray answer(const QByteArray& status, const QList<QByteArray>& extraHeaders, const QByteArray& type,
                  const QByteArray& body) {
  QByteArray out = "HTTP/1.1 " + status + "\r\n";
  out += "Content-Type: " + type + "\r\n";
  out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += "Cache-Control: no-store\r\n";
  out += "X-Content-Type-Options: nosniff\r\n";
  out += "X-Frame-Options: DENY\r\n";
  for (const QByteArray& header : extraHeaders) out += header + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += body;
  return out;
}

}  // namespace

std::optional<QByteArray> RequestHead::single(const QByteArray& lowerName) const {
  std::optional<QByteArray> found;
  for (const auto& [name, value] : headers) {
    if (name != lowerName) continue;
    // A header sent twice gives nothing, the same as a missing one; callers that must tell these
    // apart check has first.
    if (found) return std::nullopt;
    found = value;
  }
  return found;
}

bool RequestHead::has(const QByteArray& lowerName) const {
  for (const auto& header : headers) {
    if (header.first == lowerName) return true;
  }
  return false;
}

QByteArray RequestHead::path() const {
  const qsizetype query = target.indexOf('?');
  // The query is dropped, so "/?x=1" routes as "/".
  return query < 0 ? target : target.left(query);
}

HeadRead readRequestHead(const QByteArray& received) {
  const qsizetype end = received.indexOf(kHeadEnd);
  if (end < 0) {
    // Without the end marker, more than kRequestHeadLimit bytes is too large; otherwise the caller
    // waits for more data.
    return {received.size() > kRequestHeadLimit ? HeadRead::Status::TooLarge : HeadRead::Status::Incomplete, {}};
  }
  // The limit covers the head including its blank line, even when the end marker arrived in a
  // larger buffer.
  if (end + kHeadEnd.size() > kRequestHeadLimit) return {HeadRead::Status::TooLarge, {}};

  const QList<QByteArray> lines = received.left(end).split('\n');
  const HeadRead malformed{HeadRead::Status::Malformed, {}};
  RequestHead head;

  // Every line ends in CR LF; the split leaves the CR on each line but the
  // last, whose CR LF was part of the end marker.
  auto lineAt = [&](qsizetype i) -> std::optional<QByteArray> {
    QByteArray line = lines[i];
    if (i + 1 < lines.size()) {
      if (!line.endsWith('\r')) return std::nullopt;
      line.chop(1);
    }
    // A bare CR or a NUL inside a line makes the whole head malformed.
    if (line.contains('\r') || line.contains('\0')) return std::nullopt;
    return line;
  };

  const auto requestLine = lineAt(0);
  if (!requestLine) return malformed;
  const QList<QByteArray> parts = requestLine->split(' ');
  // Exactly one space must separate the parts: "GET  / HTTP/1.1" splits into four parts and is
  // refused.
  if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || !parts[2].startsWith("HTTP/1.")) {
    return malformed;
  }
  head.method = parts[0];
  head.target = parts[1];

  for (qsizetype i = 1; i < lines.size(); ++i) {
    const auto line = lineAt(i);
    if (!line) return malformed;
    const qsizetype colon = line->indexOf(':');
    // Folded continuation lines are obsolete and refused.
    if (colon <= 0) return malformed;
    const QByteArray name = line->left(colon);
    if (!isToken(name)) return malformed;
    // Names are stored lowercase for single and has, and values lose their outer whitespace.
    head.headers.append({name.toLower(), line->mid(colon + 1).trimmed()});
  }
  return {HeadRead::Status::Complete, head};
}

Route routeRequest(const RequestHead& head) {
  const QByteArray path = head.path();
  const bool isPage = path == "/";
  const bool isSocket = path == "/ws";
  if (!isPage && !isSocket) return Route::NotFound;
  // Unknown paths are judged before the method, so a POST to /x gives 404 and a POST to / gives
  // 405.
  if (head.method != "GET") return Route::MethodNotAllowed;
  if (isPage) return Route::Page;

  if (!listHas(head.single("upgrade"), "websocket") || !listHas(head.single("connection"), "upgrade")) {
    return Route::BadRequest;
  }
  // The key must be 16 bytes in base64; the WebSocket server would take
  // any text.
  const auto key = head.single("sec-websocket-key");
  if (!key) return Route::BadRequest;
  const auto decoded = QByteArray::fromBase64Encoding(*key, QByteArray::AbortOnBase64DecodingErrors);
  // AbortOnBase64DecodingErrors makes any stray character fail the decode.
  if (!decoded || decoded.decoded.size() != 16) return Route::BadRequest;
  // A second Host or Origin would leave it open which one was checked.
  const auto host = head.single("host");
  if (!host) return Route::BadRequest;
  if (head.has("origin")) {
    const auto origin = head.single("origin");
    if (!origin) return Route::BadRequest;
    if (*origin != "http://" + *host) return Route::Forbidden;
  }
  return Route::WebSocket;
}

QByteArray pageResponse(const QByteArray& html) {
  return answer("200 OK", {}, "text/html; charset=utf-8", html);
}

QByteArray errorResponse(Route route) {
  const QByteArray text = "text/plain; charset=utf-8";
  switch (route) {
    case Route::Forbidden: return answer("403 Forbidden", {}, text, "forbidden\n");
    case Route::NotFound: return answer("404 Not Found", {}, text, "not found\n");
    case Route::MethodNotAllowed: return answer("405 Method Not Allowed", {"Allow: GET"}, text, "method not allowed\n");
    case Route::BadRequest: return answer("400 Bad Request", {}, text, "bad request\n");
    case Route::HeadTooLarge:
      return answer("431 Request Header Fields Too Large", {}, text, "request header fields too large\n");
    case Route::Page:
    case Route::WebSocket: break;
  }
  // Page and WebSocket are not errors; passing either one falls through to a 500.
  return answer("500 Internal Server Error", {}, text, "internal error\n");
}

}  // namespace rv
