/*
 * Keeps a table from request path to canned TestResponse, filled by serve, and answers each
 * connection once a complete request head has arrived. Paths are matched exactly as written in the
 * request line, so "/a?x" and "/a" are different routes. Unknown paths get a 404 and are still
 * counted. Accepted sockets are kept through QPointer so the destructor can abort connections left
 * open by the stalling modes.
 */
#pragma once
// A small HTTP server on loopback for the updater's tests, on the test's own
// thread (the test pumps the event loop while it waits). Each path answers
// as the test set it up: whole, cut off half-way, stalled after the headers,
// an error status or a redirect. It counts the requests it was sent.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace rv::testing {

struct TestResponse {
  // Content-Length always states the full body, so in the three partial modes a client sees fewer
  // bytes than promised; for a 7-byte body the half modes send 3 bytes.
  enum class Mode { Whole, CutOffHalfWay, StallAfterHeaders, StallMidway };

  static TestResponse ok(QByteArray body, Mode mode = Mode::Whole) { return {200, std::move(body), mode, {}}; }
  static TestResponse failing(int code, QByteArray body) { return {code, std::move(body), Mode::Whole, {}}; }
  static TestResponse redirect(QByteArray location) { return {302, {}, Mode::Whole, std::move(location)}; }

  int status;
  QByteArray body;
  Mode mode;
  QByteArray location;
};

class UpdateTestServer {
 public:
  UpdateTestServer() {
    // Port 0 lets the system choose a free loopback port; url() reads it back through serverPort.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
  }
  ~UpdateTestServer() {
    // Aborting drops stalled connections at once; entries whose socket is already gone read as
    // null and are skipped.
    for (const auto& socket : sockets_) {
      if (socket) socket->abort();
    }
  }

  // A later serve for the same path replaces the earlier response, which lets a test republish
  // between cases.
  void serve(const QByteArray& path, TestResponse response) { routes_.insert(path, std::move(response)); }

  QByteArray url(const QByteArray& path) const {
    return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()) + path;
  }
  int requests(const QByteArray& path) const { return counts_.value(path); }

 private:
  void accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      sockets_.append(socket);
      auto buffer = std::make_shared<QByteArray>();
      // Each connection has its own buffer, so a request head split over several reads is joined
      // first. The path is the second space-separated word of the first line: "GET /package.tar.gz
      // HTTP/1.1" gives "/package.tar.gz"; fewer words give an empty path, which gets a 404.
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        answer(socket, requestLine.size() >= 2 ? requestLine[1] : QByteArray());
      });
    }
  }

  void answer(QTcpSocket* socket, const QByteArray& path) {
    // Counted before the route lookup, so requests for unserved paths still show in requests().
    counts_[path] += 1;
    const auto route = routes_.constFind(path);
    const TestResponse response = route == routes_.constEnd() ? TestResponse::failing(404, "no such file") : *route;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) +
                      "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                      "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
    // Only redirect responses carry a location, so only they get a Location header.
    if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
    socket->write(head + "\r\n");
    switch (response.mode) {
      case TestResponse::Mode::Whole:
        socket->write(response.body);
        socket->disconnectFromHost();
        break;
      case TestResponse::Mode::CutOffHalfWay:
        socket->write(response.body.left(response.body.size() / 2));
        socket->disconnectFromHost();
        break;
      case TestResponse::Mode::StallMidway:
        socket->write(response.body.left(response.body.size() / 2));
        break;
      case TestResponse::Mode::StallAfterHeaders:
        break;
    }
  }

  // Any other status gets "Error", so 500 goes out as "HTTP/1.1 500 Error".
  static QByteArray reasonOf(int status) {
    switch (status) {
      case 200: return "OK";
      case 302: return "Found";
      case 404: return "Not Found";
      default: return "Error";
    }
  }

  QTcpServer server_;
  QHash<QByteArray, TestResponse> routes_;
  QHash<QByteArray, int> counts_;
  QList<QPointer<QTcpSocket>> sockets_;
};

}  // namespace rv::testing
