/*
 * Stands in for a web view without any engine: each load, script and policy decision is stored in
 * the object, and nothing is fetched or run. An accepted load is recorded, noted and reported as
 * started, then stays there until the caller moves it on with simulateFinish or stopLoading.
 * Scripts wait in the same way until completeScript hands their completion a result.
 */
#include "platform/ui/RecordingWebView.h"

#include <QPointer>
#include <memory>

namespace ovra::platform {

RecordingWebView::RecordingWebView(const QRectF& frame, const WebViewOptions& options)
    : WebView(frame, options) {}

WebView::Factory RecordingWebView::factory(std::vector<RecordingWebView*>* made) {
  return [made](const QRectF& frame, const WebViewOptions& options) -> std::unique_ptr<WebView> {
    auto view = std::make_unique<RecordingWebView>(frame, options);
    // The list gets a plain pointer while the returned unique_ptr owns the view, so an entry
    // dangles once its view is destroyed. The list itself must outlive the factory's use.
    if (made) made->push_back(view.get());
    return view;
  };
}

void RecordingWebView::loadRequest(const QUrl& url) {
  // A refused address reports failure without entering loads or reporting a start.
  if (!isAllowedUrl(url)) {
    reportFailure(QStringLiteral("unsupported URL"));
    return;
  }
  Load load;
  load.kind = Load::Kind::Request;
  load.url = url;
  loads.push_back(load);
  noteRequest(url);
  reportStart();
}

void RecordingWebView::loadHTMLString(const QString& html, const QUrl& baseUrl) {
  Load load;
  load.kind = Load::Kind::Html;
  load.html = html;
  load.baseUrl = baseUrl;
  loads.push_back(load);
  noteRequest(baseUrl, QStringLiteral("HTML"));
  reportStart();
}

void RecordingWebView::loadData(const QByteArray& data, const QString& mimeType,
                                const QString& encoding, const QUrl& baseUrl) {
  Load load;
  load.kind = Load::Kind::Data;
  load.data = data;
  load.mimeType = mimeType;
  load.encoding = encoding;
  load.baseUrl = baseUrl;
  loads.push_back(load);
  noteRequest(baseUrl, mimeType.isEmpty() ? QStringLiteral("HTML") : mimeType);
  reportStart();
}

void RecordingWebView::loadFile(const QString& path, const QString& mimeType,
                                const QString& encoding) {
  Load load;
  load.kind = Load::Kind::File;
  load.filePath = path;
  load.mimeType = mimeType;
  load.encoding = encoding;
  loads.push_back(load);
  noteRequest(QUrl(), mimeType);
  reportStart();
}

void RecordingWebView::stopLoading() {
  ++stopCount;
  setLoading(false);
}

void RecordingWebView::evaluateJavaScript(const QString& script,
                                          std::function<void(const QVariant&)> completion) {
  scripts.push_back(script);
  // Stored even when empty, so that an index means the same script in both lists.
  scriptCompletions.push_back(std::move(completion));
}

std::optional<WebPolicy> RecordingWebView::simulateNavigation(const QUrl& url,
                                                              WebNavigationType type,
                                                              bool mainFrame) {
  // Refused before the policy is asked, so decisions gets no entry.
  if (!isAllowedUrl(url)) return WebPolicy::Cancel;
  // Shared: a decision may come after this call has returned.
  auto answer = std::make_shared<std::optional<WebPolicy>>();
  QPointer<RecordingWebView> self(this);
  decide({url, type, mainFrame}, [self, url, mainFrame, answer](WebPolicy policy) {
    *answer = policy;
    if (!self) return;
    self->decisions.push_back(policy);
    if (policy == WebPolicy::Allow && mainFrame) self->updateUrl(url);
  });
  // Empty while the decision is pending; a later answer shows up in decisions, if the view still
  // exists.
  return *answer;
}

void RecordingWebView::simulateFinish() {
  updateProgress(1.0);
  reportFinish();
}

void RecordingWebView::completeScript(std::size_t index, const QVariant& result) {
  if (index >= scriptCompletions.size() || !scriptCompletions[index]) return;
  auto completion = std::move(scriptCompletions[index]);
  // Cleared before the call, so a second completion of this index does nothing, and the callback
  // may evaluate more scripts although that can reallocate the list.
  scriptCompletions[index] = nullptr;
  completion(result);
}

}  // namespace ovra::platform
