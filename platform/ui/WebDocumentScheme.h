// Hands the engine the documents web views were given (content, a stored file) as replies of
// any size under an opaque address each, "ovra-doc://<token>/": the engine takes content
// handed to it whole only up to about 2 MB. Only an address a view added is answered, and
// nothing in an address names a file. One per engine profile, owned by it (of()); the views
// of that profile add and remove their documents. Main thread only.
//
//   auto& documents = WebDocumentScheme::of(*profile);
//   QUrl address = documents.add({.bytes = pdf, .mimeType = "application/pdf"});
//   page->load(address);
//   ...
//   documents.remove(address);
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <map>

class QWebEngineProfile;

namespace ovra::platform {

class WebDocumentScheme : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  static constexpr char kScheme[] = "ovra-doc";

  // What one address serves: the bytes, else the file at filePath (read when the engine asks).
  struct Document {
    QByteArray bytes = {};
    QString filePath = {};
    QByteArray mimeType = {};  // may carry a charset: "text/html;charset=UTF-8"
  };

  // Tells the engine of the scheme. It must be known before the engine starts, so this runs
  // when the library is loaded, before any application object; later calls do nothing.
  static void registerScheme();
  // The profile's handler, installed on first use.
  static WebDocumentScheme& of(QWebEngineProfile& profile);
  static bool isDocumentUrl(const QUrl& url);

  // A fresh address for the document.
  QUrl add(Document document);
  void remove(const QUrl& url);
  bool contains(const QUrl& url) const;

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  static QString tokenOf(const QUrl& url);

  std::map<QString, Document> documents_;
};

}  // namespace ovra::platform
