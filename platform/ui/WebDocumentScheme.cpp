#include "platform/ui/WebDocumentScheme.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <memory>

namespace ovra::platform {

namespace {

// Before main, so before any application object and any engine profile.
[[maybe_unused]] const bool kDocumentSchemeRegistered = (WebDocumentScheme::registerScheme(), true);

}  // namespace

void WebDocumentScheme::registerScheme() {
  if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty()) return;
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Local content: a web page cannot load or frame it, and what it may fetch itself is
  // the viewing page's choice (LocalContentCanAccessRemoteUrls).
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

WebDocumentScheme& WebDocumentScheme::of(QWebEngineProfile& profile) {
  if (auto* installed =
          profile.findChild<WebDocumentScheme*>(QString(), Qt::FindDirectChildrenOnly))
    return *installed;
  auto made = std::make_unique<WebDocumentScheme>();
  made->setParent(&profile);  // goes with the profile
  profile.installUrlSchemeHandler(kScheme, made.get());
  return *made.release();
}

bool WebDocumentScheme::isDocumentUrl(const QUrl& url) {
  return url.scheme().compare(QLatin1String(kScheme), Qt::CaseInsensitive) == 0;
}

QString WebDocumentScheme::tokenOf(const QUrl& url) {
  // Exactly an address add() made: anything more (a path, a query) names nothing.
  if (!isDocumentUrl(url) || url.hasQuery() || !url.userInfo().isEmpty() || url.port() != -1)
    return {};
  if (url.path() != QLatin1String("/") && !url.path().isEmpty()) return {};
  return url.host();
}

QUrl WebDocumentScheme::add(Document document) {
  QRandomGenerator* random = QRandomGenerator::system();
  const QString token = QStringLiteral("%1%2")
                            .arg(random->generate64(), 16, 16, QLatin1Char('0'))
                            .arg(random->generate64(), 16, 16, QLatin1Char('0'));
  documents_[token] = std::move(document);
  return QUrl(QStringLiteral("%1://%2/").arg(QLatin1String(kScheme), token));
}

void WebDocumentScheme::remove(const QUrl& url) {
  const QString token = tokenOf(url);
  if (!token.isEmpty()) documents_.erase(token);
}

bool WebDocumentScheme::contains(const QUrl& url) const {
  const QString token = tokenOf(url);
  return !token.isEmpty() && documents_.count(token) > 0;
}

void WebDocumentScheme::requestStarted(QWebEngineUrlRequestJob* job) {
  const auto found = documents_.find(tokenOf(job->requestUrl()));
  if (found == documents_.end() || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const Document& document = found->second;
  std::unique_ptr<QIODevice> device;
  if (document.filePath.isEmpty()) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(document.bytes);  // shares the bytes, copies nothing
    device = std::move(buffer);
  } else {
    device = std::make_unique<QFile>(document.filePath);
  }
  if (!device->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The engine reads it on its own thread until the job ends; the job deletes it.
  device->setParent(job);
  job->reply(document.mimeType, device.release());
}

}  // namespace ovra::platform
