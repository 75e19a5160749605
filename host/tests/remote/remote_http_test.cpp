// Request heads as clients send them: complete or not yet, malformed or too
// large, and where each one goes (the page, the WebSocket, 403, 404).

#include "remote/remote_http.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

using Status = HeadRead::Status;

// Builds a WebSocket upgrade request that already carries one Host header, a key and version 13.
// `extra` is spliced in just before the blank line that ends the head, so a row can add an Origin
// or a second Host. Rows that need the key gone or changed edit the returned bytes with replace.
QByteArray upgrade(const QByteArray& path, const QByteArray& extra) {
  return "GET " + path +
         " HTTP/1.1\r\nHost: 192.168.1.5:8765\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
         extra + "\r\n";
}

// The head must parse as complete, and a failure prints the raw request. This is EXPECT, not
// ASSERT, so routing still runs on whatever head came back and the row's route check is still
// made.
Route routeOf(const QByteArray& request) {
  const HeadRead read = readRequestHead(request);
  EXPECT_EQ(read.status, Status::Complete) << request.toStdString();
  return routeRequest(read.head);
}

TEST(RemoteHttp, RequestsGoWhereTheirPathMethodAndOriginSay) {
  struct Row {
    const char* what;
    QByteArray request;
    Route route;
  };
  const Row rows[] = {
      {"the page", "GET / HTTP/1.1\r\nHost: 192.168.1.5:8765\r\n\r\n", Route::Page},
      {"the page with a query", "GET /?from=qr HTTP/1.1\r\nHost: x\r\n\r\n", Route::Page},
      {"the page, HTTP/1.0 with no Host", "GET / HTTP/1.0\r\n\r\n", Route::Page},
      {"another path", "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", Route::NotFound},
      {"a path under ws", "GET /ws/x HTTP/1.1\r\nHost: x\r\n\r\n", Route::NotFound},
      {"a traversal", "GET /../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", Route::NotFound},
      {"POST to the page", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", Route::MethodNotAllowed},
      {"HEAD of the page", "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", Route::MethodNotAllowed},
      {"an upgrade with no Origin", upgrade("/ws", ""), Route::WebSocket},
      {"an upgrade from the server's own page", upgrade("/ws", "Origin: http://192.168.1.5:8765\r\n"),
       Route::WebSocket},
      {"an Origin of another port", upgrade("/ws", "Origin: http://192.168.1.5:8766\r\n"), Route::Forbidden},
      {"an Origin over https", upgrade("/ws", "Origin: https://192.168.1.5:8765\r\n"), Route::Forbidden},
      {"an Origin with a path", upgrade("/ws", "Origin: http://192.168.1.5:8765/\r\n"), Route::Forbidden},
      {"another site", upgrade("/ws", "Origin: http://evil.example\r\n"), Route::Forbidden},
      {"an opaque origin", upgrade("/ws", "Origin: null\r\n"), Route::Forbidden},
      {"two Origins", upgrade("/ws", "Origin: http://192.168.1.5:8765\r\nOrigin: http://evil.example\r\n"),
       Route::BadRequest},
      {"two Hosts", upgrade("/ws", "Host: evil.example\r\n"), Route::BadRequest},
      {"ws without an upgrade", "GET /ws HTTP/1.1\r\nHost: x\r\n\r\n", Route::BadRequest},
      {"an upgrade to something else",
       "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n\r\n", Route::BadRequest},
      {"an upgrade with no Host",
       "GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
       Route::BadRequest},
      {"a key of 5 bytes", upgrade("/ws", "").replace("dGhlIHNhbXBsZSBub25jZQ==", "c2hvcnQ="), Route::BadRequest},
      {"a key that is not base64", upgrade("/ws", "").replace("dGhlIHNhbXBsZSBub25jZQ==", "dGhlIHNhbXBsZSBub25jZQ!!"),
       Route::BadRequest},
      {"no key", upgrade("/ws", "").replace("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", ""), Route::BadRequest},
  };
  // Each failure carries the row's description, so the failing case is named.
  for (const Row& row : rows) EXPECT_EQ(routeOf(row.request), row.route) << row.what;
}

TEST(RemoteHttp, HeadsAreReadOnlyWhenCompleteWellFormedAndSmall) {
  struct Row {
    const char* what;
    QByteArray received;
    Status status;
  };
  // Bytes after the blank line (here the start of a frame) still leave the head Complete. A lone
  // LF, a folded continuation line, a missing colon or a space in a name is Malformed. The NUL row
  // passes its length, 29, explicitly: a literal with an embedded NUL would otherwise end at the
  // NUL. A head over kRequestHeadLimit is TooLarge whether or not its end has arrived, so an
  // endless head is not waited on.
  const Row rows[] = {
      {"nothing yet", "", Status::Incomplete},
      {"half a head", "GET / HTTP/1.1\r\nHost: x\r\n", Status::Incomplete},
      {"a head and more", "GET / HTTP/1.1\r\nHost: x\r\n\r\n\x81\x85", Status::Complete},
      {"a bare LF line", "GET / HTTP/1.1\r\nHost: x\nX: y\r\n\r\n", Status::Malformed},
      {"a folded header", "GET / HTTP/1.1\r\nHost: x\r\n y\r\n\r\n", Status::Malformed},
      {"a header without a colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", Status::Malformed},
      {"a space in a header name", "GET / HTTP/1.1\r\nHo st: x\r\n\r\n", Status::Malformed},
      {"a request line of two parts", "GET /\r\n\r\n", Status::Malformed},
      {"not HTTP", "GET / SPDY/3\r\n\r\n", Status::Malformed},
      {"a NUL in a value", QByteArray("GET / HTTP/1.1\r\nHost: a\0b\r\n\r\n", 29), Status::Malformed},
      {"a head past the limit", "GET / HTTP/1.1\r\nX: " + QByteArray(kRequestHeadLimit, 'a') + "\r\n\r\n",
       Status::TooLarge},
      {"no end in sight", "GET / HTTP/1.1\r\nX: " + QByteArray(kRequestHeadLimit, 'a'), Status::TooLarge},
  };
  // Only the status is compared here; what a complete head contains is checked through routing in
  // the test above.
  for (const Row& row : rows) EXPECT_EQ(readRequestHead(row.received).status, row.status) << row.what;
}

TEST(RemoteHttp, ThePageComesWithItsHeadersAndTheConnectionCloses) {
  const QByteArray response = pageResponse("<!doctype html><p>hi</p>");
  // The head ends at the first CRLF CRLF. The assertion stops the slicing below from running on -1
  // when no blank line exists.
  const qsizetype end = response.indexOf("\r\n\r\n");
  ASSERT_GT(end, 0);
  QList<QByteArray> lines;
  // Splitting on LF and trimming drops each line's CR, so headers compare as plain text in any
  // order.
  for (const QByteArray& line : response.left(end).split('\n')) lines.append(line.trimmed());
  EXPECT_EQ(lines[0], "HTTP/1.1 200 OK");
  // Content-Length 24 is the byte length of the body passed in: 15 for "<!doctype html>", 3 for
  // "<p>", 2 for "hi" and 4 for "</p>".
  for (const char* header : {"Content-Type: text/html; charset=utf-8", "Cache-Control: no-store",
                             "X-Content-Type-Options: nosniff", "X-Frame-Options: DENY", "Content-Length: 24",
                             "Connection: close"}) {
    EXPECT_TRUE(lines.contains(header)) << header;
  }
  // The body is everything after the four bytes of the blank line, with nothing added.
  EXPECT_EQ(response.mid(end + 4), "<!doctype html><p>hi</p>");
  // For error responses only the status line is checked.
  EXPECT_TRUE(errorResponse(Route::Forbidden).startsWith("HTTP/1.1 403 Forbidden\r\n"));
  EXPECT_TRUE(errorResponse(Route::NotFound).startsWith("HTTP/1.1 404 Not Found\r\n"));
}

}  // namespace
}  // namespace rv
