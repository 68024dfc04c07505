/*
 * Puts short-lived text bubbles into a host view as tagged subviews. Both show functions find the
 * host, build and measure a bubble, place it and schedule its removal. No list of bubbles is kept:
 * stacking and counting read the tags on the host's direct subviews. Toast looks come from one
 * shared configuration, made when first asked for and kept until a reset.
 */
#include "platform/ui/Hud.h"

#include <QPointer>
#include <algorithm>
#include <optional>

#include "platform/ui/Application.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"

namespace ovra::platform {
namespace {

// Tags that mark the bubbles so that toasts can stack and tests can count them.
constexpr int kHudTag = 0x4855;
constexpr int kToastTag = 0x5453;
constexpr double kMargin = 10;
// Both sides together: in a host 320 wide, HUD text is measured at 280, which leaves 20 on each
// side.
constexpr double kSideSpace = 40;
constexpr double kToastBottom = 60;
constexpr double kToastGap = 8;

// An empty style means not made yet; toastStyle() fills it and a reset empties it, while the maker
// stays.
struct ToastConfiguration {
  std::function<ToastStyle()> maker;
  std::optional<ToastStyle> style;
};

ToastConfiguration& toastConfiguration() {
  static ToastConfiguration configuration;
  return configuration;
}

View* hostView(View* inView) {
  if (inView) return inView;
  Window* key = Application::shared().keyWindow();
  return key ? &key->rootView() : nullptr;
}

TextBlock* makeBubble(View& host, const QString& text, int tag) {
  auto bubble = std::make_unique<TextBlock>(text);
  bubble->setTag(tag);
  bubble->setFont(FontAliases::shared().font("PingFangSC-Light", 14));
  bubble->setTextColor(Qt::white);
  bubble->setBackgroundColor(QColor(51, 51, 51));
  bubble->setCornerRadius(5);
  bubble->setInsets(EdgeInsets{kMargin, kMargin, kMargin, kMargin});
  QSizeF fit = bubble->sizeThatFits(QSizeF(host.bounds().width() - kSideSpace, 0));
  bubble->setFrame(QRectF(QPointF(0, 0), fit));
  return host.addSubview(std::move(bubble));
}

TextBlock* makeToast(View& host, const QString& text, const ToastStyle& style) {
  auto bubble = std::make_unique<TextBlock>(text);
  bubble->setTag(kToastTag);
  bubble->setFont(style.font.family().isEmpty() ? FontAliases::shared().font("PingFangSC-Light", 14)
                                                : style.font);
  bubble->setTextColor(style.textColor);
  bubble->setLineHeight(style.lineHeight);
  bubble->setBackgroundColor(style.backgroundColor);
  bubble->setCornerRadius(style.cornerRadius);
  bubble->setInsets(EdgeInsets{style.verticalPadding, style.horizontalPadding,
                               style.verticalPadding, style.horizontalPadding});
  // Stays positive when the margins exceed the host: 30 wide with margins of 20 gives -10, raised
  // to 1.
  const double widest = std::max(1.0, host.bounds().width() - 2 * style.minimumSideMargin);
  QSizeF fit = bubble->sizeThatFits(QSizeF(widest, 0));
  // std::clamp needs its lower bound not above the upper, so the minimum is capped first: 400
  // where widest is 280 gives 280.
  fit.setWidth(std::clamp(fit.width(), std::min(style.minimumWidth, widest), widest));
  bubble->setFrame(QRectF(QPointF(0, 0), fit));
  return host.addSubview(std::move(bubble));
}

// The QPointer turns null when the view is destroyed, so a bubble that went with its host before
// the time is up is not touched.
void removeAfter(View* bubble, Duration duration) {
  QPointer<View> guard(bubble);
  MainQueue::current().postAfter(duration, [guard] {
    if (guard) guard->removeFromSuperview();
  });
}

}  // namespace

View* Hud::showText(const QString& text, View* inView, QPointF offset, Duration duration) {
  View* host = hostView(inView);
  if (!host) return nullptr;
  TextBlock* bubble = makeBubble(*host, text, kHudTag);
  bubble->setCenter(host->bounds().center() + offset);
  removeAfter(bubble, duration);
  return bubble;
}

View* Hud::showToast(const QString& text, View* inView, Duration duration) {
  View* host = hostView(inView);
  if (!host) return nullptr;
  const ToastStyle& style = toastStyle();
  double bottom =
      host->bounds().bottom() - ScreenProfile::main().safeAreaInsets().bottom - kToastBottom;
  // The new toast goes above the highest one still here. This must run before makeToast, which
  // adds the new bubble at y 0 with the same tag. With bottom at 740, a toast 40 high spans 700 to
  // 740 and the next ends at 692.
  for (View* v : host->subviews()) {
    if (v->tag() == kToastTag) bottom = std::min(bottom, v->frame().top() - kToastGap);
  }
  TextBlock* bubble = makeToast(*host, text, style);
  QSizeF size = bubble->bounds().size();
  // The top margin wins over stacking, so once the room is used up further toasts overlap there.
  const double top =
      std::max(host->bounds().top() + style.minimumTopMargin, bottom - size.height());
  bubble->setFrame(
      QRectF(host->bounds().center().x() - size.width() / 2, top, size.width(), size.height()));
  removeAfter(bubble, duration);
  return bubble;
}

const ToastStyle& Hud::toastStyle() {
  ToastConfiguration& configuration = toastConfiguration();
  if (!configuration.style) {
    configuration.style = configuration.maker ? configuration.maker() : ToastStyle{};
  }
  return *configuration.style;
}

void Hud::setToastStyleMaker(std::function<ToastStyle()> maker) {
  toastConfiguration().maker = std::move(maker);
  resetToastStyle();
}

// Destroys the stored style, so a reference from toastStyle() must not be kept across this call.
void Hud::resetToastStyle() { toastConfiguration().style.reset(); }

int Hud::visibleCount(const View* view) {
  if (!view) return 0;
  return static_cast<int>(
      std::count_if(view->subviews().begin(), view->subviews().end(),
                    [](const View* v) { return v->tag() == kHudTag || v->tag() == kToastTag; }));
}

}  // namespace ovra::platform
