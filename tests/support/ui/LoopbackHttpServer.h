// A small HTTP server on the loopback address for tests of real web pages: answers each path
// with the page a test gave it (or a plain default page), a status and extra header lines,
// and keeps the headers of the last request for each path. Runs on the Qt event loop of the
// test's thread, so runEngineUntil() serves it while it waits for the engine.
//
//   test::LoopbackHttpServer server;
//   server.page("/set", "<p>hi</p>", 200, "Set-Cookie: a=1; Path=/\r\n");
//   web->loadRequest(QUrl(server.url("/set")));
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>

namespace ovra::test {

class LoopbackHttpServer {
 public:
  struct Page {
    QByteArray body;
    int status = 200;
    QByteArray headers;  // extra "Name: value\r\n" lines
    QByteArray contentType = "text/html; charset=utf-8";
  };

  LoopbackHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(*socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  // What path answers from now on.
  void page(const QByteArray& path, QByteArray body, int status = 200, QByteArray headers = {},
            QByteArray contentType = "text/html; charset=utf-8") {
    pages_[path] = Page{std::move(body), status, std::move(headers), std::move(contentType)};
  }
  // Header name (lower case) → value of the last request for path (its query dropped).
  std::map<QByteArray, QByteArray> headersOf(const QByteArray& path) const {
    const auto it = requests_.find(path);
    return it == requests_.end() ? std::map<QByteArray, QByteArray>{} : it->second;
  }
  bool got(const QByteArray& path) const { return requests_.count(path) > 0; }
  int count(const QByteArray& path) const {
    const auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  void read(QTcpSocket& socket) {
    QByteArray& buffer = buffers_[&socket];
    buffer += socket.readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    QByteArray path = requestLine.value(1);
    if (const qsizetype query = path.indexOf('?'); query >= 0) path.truncate(query);
    std::map<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    requests_[path] = headers;
    ++counts_[path];
    buffers_.erase(&socket);
    const auto it = pages_.find(path);
    Page fallback;
    fallback.body = "<html><body><p>shared data</p></body></html>";
    const Page page = it == pages_.end() ? fallback : it->second;
    QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(page.status) + (page.status < 400 ? " OK" : " Not Found") +
        "\r\nContent-Type: " + page.contentType + "\r\nConnection: close\r\n" + page.headers;
    reply += "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n\r\n" + page.body;
    socket.write(reply);
    socket.disconnectFromHost();
  }

  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> buffers_;
  std::map<QByteArray, Page> pages_;
  std::map<QByteArray, std::map<QByteArray, QByteArray>> requests_;
  std::map<QByteArray, int> counts_;
};

}  // namespace ovra::test
