#include "platform/ui/WebView.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <memory>

#include "platform/foundation/Log.h"
#include "platform/ui/QtWebView.h"
#include "platform/ui/UnavailableWebView.h"

namespace ovra::platform {
namespace {

// The load-failure state: a crossed-out page and the words a visitor reads, no hatching.
void drawFailure(QPainter& painter, const QRectF& b) {
  // A quarter of the shorter side, within 8 to 44: a 375 by 200 view gives 50, cut to 44, so the
  // sheet is about 33 wide and 44 high.
  const double size = std::clamp(std::min(b.width(), b.height()) / 4, 8.0, 44.0);
  const QPointF centre(b.center().x(), b.center().y() - size * 0.6);
  const QRectF sheet(centre.x() - size * 0.38, centre.y() - size / 2, size * 0.76, size);
  painter.setPen(QPen(QColor(174, 174, 178), std::max(1.0, size / 18)));
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(sheet, size / 10, size / 10);
  painter.setPen(QPen(QColor(255, 69, 58), std::max(1.5, size / 12), Qt::SolidLine, Qt::RoundCap));
  const double inset = size * 0.2;
  painter.drawLine(sheet.topLeft() + QPointF(inset, inset),
                   sheet.bottomRight() - QPointF(inset, inset));
  painter.drawLine(sheet.topRight() + QPointF(-inset, inset),
                   sheet.bottomLeft() + QPointF(inset, -inset));
  QFont font = painter.font();
  font.setPixelSize(int(std::clamp(size * 0.36, 10.0, 16.0)));
  painter.setFont(font);
  painter.setPen(QColor(99, 99, 102));
  const QRectF words(b.left() + 8, sheet.bottom() + size * 0.3, b.width() - 16,
                     b.bottom() - sheet.bottom());
  painter.drawText(words, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("网页无法显示"));
}

// Built on first use, so a factory can be set whatever the order in which static objects are
// initialised.
WebView::Factory& testFactory() {
  static WebView::Factory factory;
  return factory;
}

// Wraps done so that only the first answer counts.
WebView::Decision once(std::function<void(WebPolicy)> done) {
  // std::function copies its target, so the callback sits behind a shared pointer: every copy of
  // the decision sees that one of them has answered.
  auto state = std::make_shared<std::function<void(WebPolicy)>>(std::move(done));
  return [state](WebPolicy policy) {
    if (!*state) return;
    // Emptied before the call, so a second answer given from inside fn already finds nothing to
    // run. The local keeps the callback alive until it returns.
    auto fn = std::move(*state);
    *state = nullptr;
    fn(policy);
  };
}

}  // namespace

WebView::WebView(const QRectF& frame, const WebViewOptions& options)
    : View(frame), options_(options) {}

WebView::~WebView() = default;

std::unique_ptr<WebView> WebView::make(const QRectF& frame, const WebViewOptions& options) {
  // Comes first, so with a test factory set the engine is not even asked whether it can start.
  if (testFactory()) return testFactory()(frame, options);
  // Made before anything of the engine exists: an engine that refuses to start ends the
  // whole process instead of failing.
  static const QString refusal = QtWebView::engineStartRefusal();
  // The refusal is worked out once per process, so each later call gets the same kind of view.
  if (!refusal.isEmpty()) return std::make_unique<UnavailableWebView>(frame, options, refusal);
  return std::make_unique<QtWebView>(frame, options);
}

void WebView::setFactoryForTesting(Factory factory) { testFactory() = std::move(factory); }

bool WebView::isAllowedUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https");
}

// With no policy callbacks set, done gets Allow before this returns. If the action is allowed and
// the response cancelled for a main frame, done runs once, with Cancel. If the view is destroyed
// before the action is answered, done is not called.
void WebView::decide(const WebNavigationAction& action, std::function<void(WebPolicy)> done) {
  auto finish = once(std::move(done));
  QPointer<WebView> self(this);
  auto afterAction = [self, action, finish](WebPolicy policy) {
    if (!self) return;  // the view went away before the answer
    const auto& decidePolicyForNavigationResponse = self->decidePolicyForNavigationResponse;
    // A cancelled action or a subframe ends here with the action's own answer; the response policy
    // is asked only for an allowed main frame.
    if (policy != WebPolicy::Allow || !action.mainFrame || !decidePolicyForNavigationResponse) {
      finish(policy);
      return;
    }
    decidePolicyForNavigationResponse({action.url, action.mainFrame}, once(finish));
  };
  if (!decidePolicyForNavigationAction) {
    afterAction(WebPolicy::Allow);
    return;
  }
  decidePolicyForNavigationAction(action, once(afterAction));
}

void WebView::updateProgress(double progress) {
  if (progress == progress_) return;
  progress_ = progress;
  emit estimatedProgressChanged(progress);
}

void WebView::updateTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  emit titleChanged(title);
}

void WebView::reportStart() {
  loading_ = true;
  if (didStartNavigation) didStartNavigation();
}

void WebView::reportFinish() {
  // Cleared before the callback, so a load started from inside it is not marked as finished
  // afterwards.
  loading_ = false;
  if (didFinishNavigation) didFinishNavigation();
}

void WebView::reportFailure(const QString& error) {
  loading_ = false;
  if (didFailNavigation) didFailNavigation(error);
}

void WebView::showLoadFailureState(const QString& reason) {
  // An empty text means no failure, so an empty reason needs words of its own for the state to
  // show.
  const QString why = reason.isEmpty() ? QStringLiteral("page cannot be shown") : reason;
  // Repeating the same reason logs nothing new, but still repaints and calls the hook.
  const bool fresh = loadFailure_ != why;
  loadFailure_ = why;
  if (fresh) Log::warning("Web", "page cannot be shown: " + loadFailure_.toStdString());
  setNeedsDisplay();
  loadFailureChanged();
}

void WebView::showLoadFailure(const QString& reason) {
  showLoadFailureState(reason);
  // Passes on the stored text, so the callback never gets an empty error, and loadFailure() is
  // already set when it runs.
  reportFailure(loadFailure_);
}

void WebView::clearLoadFailure() {
  if (loadFailure_.isEmpty()) return;
  loadFailure_.clear();
  setNeedsDisplay();
  loadFailureChanged();
}

void WebView::noteRequest(const QUrl& url, const QString& kind) {
  requestedUrl_ = url;
  requestedKind_ = kind;
  setNeedsDisplay();
}

QString WebView::placeholderText() const {
  // After content given without a host, both addresses are empty here and the kind, such as
  // "HTML", is named.
  if (!url_.host().isEmpty()) return url_.host();
  if (!requestedUrl_.host().isEmpty()) return requestedUrl_.host();
  return requestedKind_;
}

void WebView::drawPlaceholder(QPainter& painter) const {
  const QRectF b = bounds();
  if (b.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(b, QColor(242, 242, 247));
  if (!loadFailure_.isEmpty()) {
    drawFailure(painter, b);
    painter.restore();
    return;
  }
  // Hatched and framed with dashes, so no one takes it for a page.
  painter.setClipRect(b);
  painter.setPen(QPen(QColor(229, 229, 234), 1));
  // Starts one height left of the view because each line leans right by that height; otherwise the
  // top left corner stays bare. At 100 by 50, x runs from -50 to 94.
  for (double x = b.left() - b.height(); x < b.right(); x += 12) {
    painter.drawLine(QPointF(x, b.bottom()), QPointF(x + b.height(), b.top()));
  }
  QPen frame(QColor(142, 142, 147), 1, Qt::DashLine);
  painter.setPen(frame);
  painter.setBrush(Qt::NoBrush);
  // Half a unit inwards keeps the whole one-unit stroke inside the clip.
  painter.drawRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
  // A globe and the words under it.
  const double size = std::clamp(std::min(b.width(), b.height()) / 4, 8.0, 40.0);
  const QPointF centre(b.center().x(), b.center().y() - size * 0.6);
  const QRectF globe(centre.x() - size / 2, centre.y() - size / 2, size, size);
  painter.setPen(QPen(QColor(142, 142, 147), std::max(1.0, size / 20)));
  painter.drawEllipse(globe);
  // The narrower ellipse is the globe's meridian: 16 wide in a globe of 40.
  painter.drawEllipse(globe.adjusted(size * 0.3, 0, -size * 0.3, 0));
  painter.drawLine(QPointF(globe.left(), centre.y()), QPointF(globe.right(), centre.y()));
  QFont font = painter.font();
  font.setPixelSize(int(std::clamp(size * 0.4, 9.0, 15.0)));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(99, 99, 102));
  const QRectF words(b.left() + 4, globe.bottom() + 4, b.width() - 8, b.bottom() - globe.bottom());
  const QString text = placeholderText();
  painter.drawText(
      words, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
      text.isEmpty() ? QStringLiteral("Web page") : QStringLiteral("Web page · ") + text);
  painter.restore();
}

std::string WebView::debugDescription() const {
  return "url=\"" + url_.toString().toStdString() + "\"";
}

}  // namespace ovra::platform
