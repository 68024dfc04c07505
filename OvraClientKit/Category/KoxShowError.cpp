#include "OvraClientKit/Category/KoxShowError.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ovra::kit::showerror {
namespace {

using namespace std::chrono_literals;

// Two seconds on screen, with the bubble's fade in and out around them.
constexpr platform::Duration kShowTime = 2s;
constexpr platform::Duration kFadeTime = 300ms;

// Bubbles still on screen, so a new text stands above them instead of over their words.
std::vector<QPointer<platform::View>>& shownBubbles() {
  static std::vector<QPointer<platform::View>> bubbles;  // main thread only
  return bubbles;
}

void stackAboveEarlier(platform::View* hud) {
  auto& bubbles = shownBubbles();
  std::erase_if(bubbles, [hud](const QPointer<platform::View>& b) {
    return !b || b->superview() != hud->superview();
  });
  double top = hud->frame().top();
  for (const auto& b : bubbles) top = std::min(top, b->frame().top() - 8);
  if (top < hud->frame().top())
    hud->setCenter(QPointF(hud->center().x(), top - hud->frame().height() / 2));
  bubbles.emplace_back(hud);
}

// Fades in as it is added and out from its second second, then leaves.
void fadeInThenOut(platform::View* hud) {
  platform::View::performWithoutAnimation([hud] { hud->setAlpha(0); });
  platform::View::animate(kFadeTime, [hud] { hud->setAlpha(1); });
  QPointer<platform::View> guard(hud);
  platform::MainQueue::current().postAfter(kShowTime, [guard] {
    if (!guard) return;
    platform::View::animate(
        kFadeTime, [guard] { guard->setAlpha(0); },
        [guard](bool) {
          if (guard) guard->removeFromSuperview();
        });
  });
}

}  // namespace

void kox_showMBErrorView(std::optional<std::string_view> text) {
  auto& queue = platform::MainQueue::current();
  if (queue.isMainThread()) {
    kox_showMBProgress(text);
    return;
  }
  std::optional<std::string> copy;
  if (text) copy.emplace(*text);
  queue.post([copy] { kox_showMBProgress(copy); });
}

platform::View* kox_showMBProgress(std::optional<std::string_view> text) {
  platform::Window* window = platform::Application::shared().keyWindow();
  if (!window) return nullptr;
  const QString details =
      text ? QString::fromUtf8(text->data(), static_cast<int>(text->size())) : QString();
  // The bubble's host covers the window, so centring it horizontally needs no x offset;
  // texts shown while earlier ones are up stand above them.
  const QPointF offset(0, platform::ScreenProfile::main().size().height() / 4);
  // The host's own removal comes after the fade out, which removes the bubble first.
  platform::View* hud =
      platform::Hud::showText(details, &window->rootView(), offset, kShowTime + kFadeTime);
  kox_setupMBProgress(hud);
  if (!hud) return nullptr;
  stackAboveEarlier(hud);
  fadeInThenOut(hud);
  return hud;
}

void kox_setupMBProgress(platform::View* hud) {
  if (!hud) return;
  hud->setUserInteractionEnabled(false);
  hud->setBackgroundColor(QColor(51, 51, 51));
  if (auto* block = dynamic_cast<platform::TextBlock*>(hud)) {
    block->setTextColor(Qt::white);
    block->setFont(platform::FontAliases::shared().font("PingFangSC-Light", 14));
  }
}

}  // namespace ovra::kit::showerror
