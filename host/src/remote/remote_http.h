#pragma once
// The remote server's HTTP side as plain code: reading a request's head from
// the bytes a client has sent so far, where the request goes, and the bytes
// of each answer. Sockets are the server's business (remote_server.cpp).

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace rv {

// A request head larger than this is refused; the phone page's requests are
// a few hundred bytes.
inline constexpr int kRequestHeadLimit = 8192;

struct RequestHead {
  QByteArray method;
  QByteArray target;
  // Names in lower case, values without surrounding white space, in order.
  QList<QPair<QByteArray, QByteArray>> headers;

  // The value of a header that appears exactly once; nothing when it is
  // missing or repeated.
  std::optional<QByteArray> single(const QByteArray& lowerName) const;
  bool has(const QByteArray& lowerName) const;
  // The path without a query.
  QByteArray path() const;
};

struct HeadRead {
  enum class Status { Incomplete, Complete, TooLarge, Malformed };
  Status status;
  RequestHead head;  // when Complete
};

// Reads the head at the start of `received` (which may hold more).
HeadRead readRequestHead(const QByteArray& received);

enum class Route {
  Page,              // 200 with the phone page
  WebSocket,         // hand the connection to the WebSocket server
  Forbidden,         // an upgrade from another page's origin
  NotFound,
  MethodNotAllowed,  // a known path asked with something other than GET
  BadRequest,        // "/ws" without an upgrade or a good key, a repeated Host or Origin, a malformed head
  HeadTooLarge,      // a head past kRequestHeadLimit
};

Route routeRequest(const RequestHead& head);

// The complete answer for every route but WebSocket, closing the connection.
QByteArray pageResponse(const QByteArray& html);
QByteArray errorResponse(Route route);

}  // namespace rv
