#include "OvraClientKit/Category/KoxShowError.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/Window.h"

namespace ovra::kit::showerror {
namespace {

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
  platform::View* hud = platform::Hud::showText(details, &window->rootView(), offset);
  kox_setupMBProgress(hud);
  if (hud) stackAboveEarlier(hud);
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
