#include "OvraClientKit/Chat/ViewController/OvraChatInputAreaLayout.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/moreView/NoxVoiceHud.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "OvraClientKit/Chat/ViewController/OvraChatVoiceHud.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ovra {
namespace {

void setWidth(platform::View* view, double width) {
  if (!view) return;
  QRectF f = view->frame();
  f.setWidth(width);
  view->setFrame(f);
}

void moveBy(platform::View* view, double dy) {
  if (!view) return;
  QRectF f = view->frame();
  f.moveTop(f.y() + dy);
  view->setFrame(f);
}

}  // namespace

OvraChatInputAreaLayout::OvraChatInputAreaLayout(OvraChatScreenParts& screen)
    : screen_(screen),
      laidOut_(platform::ScreenProfile::main().size().width(),
               platform::ScreenProfile::main().size().height() - topBar()) {}

double OvraChatInputAreaLayout::topBar() {
  return platform::ScreenProfile::main().isTall() ? 88 : 64;
}
double OvraChatInputAreaLayout::bottomInset() {
  return platform::ScreenProfile::main().isTall() ? 34 : 0;
}

double OvraChatInputAreaLayout::quickEntry() const {
  return screen_.hasQuickEntries() ? kQuickEntryHeight : 0;
}

double OvraChatInputAreaLayout::viewHeight() const { return laidOut_.height(); }
double OvraChatInputAreaLayout::viewWidth() const { return laidOut_.width(); }

double OvraChatInputAreaLayout::restingTop() const {
  return viewHeight() - kBarHeight - bottomInset() - quickEntry();
}

void OvraChatInputAreaLayout::place(double top, double tableHeight) {
  platform::View* area = screen_.chatBoxVC()->view();
  QRectF f = area->frame();
  f.moveTop(top);
  area->setFrame(f);
  auto* table = screen_.tableView();
  const bool atEnd = table->contentOffset().y() >= table->maximumContentOffset().y() - 1;
  QRectF t = table->frame();
  t.setHeight(tableHeight);
  table->setFrame(t);
  // A conversation read at its end stays at its end as the input area moves: a board that
  // opens does not cover the last rows, and one that closes leaves no blank space below them.
  const double end = table->maximumContentOffset().y();
  if (atEnd || table->contentOffset().y() > end) {
    table->setContentOffset(QPointF(table->contentOffset().x(), end));
  }
}

void OvraChatInputAreaLayout::ending(double t, bool fromHeightMethod) {
  NoxChatBox* bar = screen_.chatBoxVC()->chatBox();
  const double textViewHeight = bar->textView()->frame().height();
  const double textBar = std::trunc(textViewHeight + kBarHeight - 40);
  const bool keyboardUp = screen_.chatBoxVC()->keyboardFrame().height() > 0;
  const NoxChatBoxStatus status = bar->status();
  bool& raised = screen_.keyboardRaised();
  if (t == textBar) {
    if (!fromHeightMethod) {
      if (status != NoxChatBoxStatusKeyboard || keyboardUp) {
        screen_.scrollToBottom();
        raised = false;
      }
    } else if (status == NoxChatBoxStatusKeyboard || status == NoxChatBoxStatusVoice) {
      if (keyboardUp) raised = false;
    } else {
      raised = false;
    }
  } else if (t == std::trunc(textViewHeight + kBarHeight - 40 + HEIGHT_CHATBOXVIEW)) {
    screen_.scrollToBottom();
  } else {
    platform::Window* window = screen_.screenView()->window();
    if (window && window->safeAreaInsets().bottom > 0) {
      const double inset = bottomInset();
      place(screen_.chatBoxVC()->view()->frame().y() + inset,
            screen_.tableView()->frame().height() + inset);
    }
    screen_.scrollToBottom();
    raised = true;
  }
  screen_.adoptTextView(bar->textView());
}

void OvraChatInputAreaLayout::rest() {
  KoxChatBoxViewController* box = screen_.chatBoxVC();
  // The bar as high as its text makes it, above the bottom inset and the quick entries.
  const double bar = std::trunc(box->chatBox()->textView()->frame().height() + kBarHeight - 40);
  const double top = viewHeight() - bar - bottomInset() - quickEntry();
  platform::View* banner = screen_.chatCloseView();
  if (banner->isHidden()) return place(top, top);
  // Closed: the banner rests there instead, and the table ends at it.
  QRectF b = banner->frame();
  b.moveTop(restingTop());
  banner->setFrame(b);
  place(top, b.top());
}

void OvraChatInputAreaLayout::faceTextViewHeight(double barBottom, double faceHeight) {
  const double y = viewHeight() - barBottom - faceHeight - bottomInset();
  place(y, y);
  ending(std::trunc(barBottom), false);
}

void OvraChatInputAreaLayout::textViewHeight(double height) {
  const double y = viewHeight() - height - bottomInset();
  place(y, y);
  ending(std::trunc(height), false);
}

void OvraChatInputAreaLayout::chatBoxHeight(double height) {
  const double y = viewHeight() - height - bottomInset() - quickEntry();
  KoxChatBoxViewController* box = screen_.chatBoxVC();
  NoxChatBox* bar = box->chatBox();
  const double textBar = std::trunc(bar->textView()->frame().height() + kBarHeight - 40);
  const double moved = y - box->view()->frame().y();
  if (moved >= 5 && height == textBar && bar->status() == NoxChatBoxStatusKeyboard &&
      box->keyboardFrame().height() <= 0) {
    screen_.scrollToBottom();
  }
  place(y, y);
  ending(std::trunc(height), true);
}

void OvraChatInputAreaLayout::followBounds() {
  const QSizeF now = screen_.screenView()->bounds().size();
  if (now.isEmpty() || now == laidOut_) return;
  const double dy = now.height() - laidOut_.height();
  const bool widthChanged = now.width() != laidOut_.width();
  laidOut_ = now;
  // The input area keeps its distance from the bottom (resting or raised), the table ends
  // where it begins and the banner keeps its place above the bottom.
  auto* table = screen_.tableView();
  const bool atBottom =
      table->contentOffset().y() + table->bounds().height() >= table->contentSize().height() - 1;
  QRectF t = table->frame();
  t.setWidth(now.width());
  t.setHeight(std::max(0.0, t.height() + dy));
  table->setFrame(t);
  if (auto* background = table->backgroundView()) background->setFrame(table->bounds());
  platform::View* area = screen_.chatBoxVC()->view();
  moveBy(area, dy);
  setWidth(area, now.width());
  platform::View* banner = screen_.chatCloseView();
  moveBy(banner, dy);
  setWidth(banner, now.width());
  screen_.centreBannerContents();
  // A resting input area rests again as the screen is now: a host's window that became short
  // lost its bottom inset with the phone profile, and one back at a phone's height gets it back
  // at once, not only at the next board.
  if (!screen_.keyboardRaised()) rest();
  OvraChatVoiceHud* recording = screen_.recordingHudIfMade();
  if (NoxVoiceHud* hud = recording ? recording->hudIfMade() : nullptr) {
    hud->setCenter(QPointF(now.width() / 2, hud->center().y() + dy / 2));
  }
  if (widthChanged) {
    for (const auto& row : screen_.rows()) row->layoutForWidth(now.width());
    screen_.reloadTable();
  }
  // A conversation read at its end stays at its end in the new window.
  if (!atBottom) return;
  table->layoutIfNeeded();
  const double end = table->contentSize().height() - table->bounds().height();
  table->setContentOffset(QPointF(table->contentOffset().x(), std::max(0.0, end)));
}

}  // namespace ovra
