#include "HostLiveScript.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QTimer>
#include <QUrlQuery>
#include <iostream>

#include "HostHomeViewController.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageInvestigationCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVoiceCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace host {

using namespace ovra::platform;
using namespace std::chrono_literals;

namespace {

constexpr auto kPoll = 100ms;

template <class T>
void collect(View& view, std::vector<T*>& out) {
  if (view.isHidden()) return;
  if (auto* t = dynamic_cast<T*>(&view)) out.push_back(t);
  for (View* child : view.subviews()) collect(*child, out);
}

template <class T>
T* first(View* root) {
  if (!root) return nullptr;
  std::vector<T*> all;
  collect(*root, all);
  return all.empty() ? nullptr : all.front();
}

template <class T>
T* last(View* root) {
  if (!root) return nullptr;
  std::vector<T*> all;
  collect(*root, all);
  return all.empty() ? nullptr : all.back();
}

View* deepestDescribing(View& view, const std::string& text) {
  if (view.isHidden()) return nullptr;
  for (View* child : view.subviews()) {
    if (View* found = deepestDescribing(*child, text)) return found;
  }
  return view.debugDescription().find(text) != std::string::npos ? &view : nullptr;
}

NavigationController* navigation(Window& window) {
  return dynamic_cast<NavigationController*>(window.rootViewController());
}

ovra::OvraCustomerChatVC* chatOnTop(Window& window) {
  NavigationController* nav = navigation(window);
  return nav ? dynamic_cast<ovra::OvraCustomerChatVC*>(nav->topViewController()) : nullptr;
}

}  // namespace

HostLiveScript::HostLiveScript(Window& window, QString screensDir, std::function<void(int)> finish)
    : window_(window), screensDir_(std::move(screensDir)), finish_(std::move(finish)) {}

void HostLiveScript::start() {
  buildSteps();
  auto begin = [this] {
    if (started_) return;
    started_ = true;
    timer_ = MainQueue::current().after(1s, [this] { run(0); });
  };
  connected_ = NotificationCenter::defaultCenter().observe(
      ovra::kKoxUpdateConnectStatusNotification, [begin](const Notification& n) {
        const Json* status = n.object.get<Json>();
        if (status && status->value("connectStatus", false)) begin();
      });
  if (ovra::OvraClientKit::sharedOvraKit().mqttConnected()) begin();
  if (!started_) {
    timer_ = MainQueue::current().after(30s, [this] {
      if (started_) return;
      std::cout << "live: not connected within 30 s" << std::endl;
      finish_(1);
    });
  }
}

void HostLiveScript::add(std::string name, std::function<void()> action, std::function<bool()> done,
                         std::chrono::milliseconds bound, bool required, std::string waitingFor) {
  steps_.push_back(Step{std::move(name), std::move(action), std::move(done), bound, required,
                        std::move(waitingFor)});
}

void HostLiveScript::buildSteps() {
  auto chatShown = [this] { return chatOnTop(window_) != nullptr; };
  auto rowWith = [this](std::string text) {
    return [this, text] { return findDescribing(text) != nullptr; };
  };
  add(
      "home", [] {}, [this] { return navigation(window_) != nullptr; }, 5s, true,
      "the home screen");
  add(
      "chat",
      [this] {
        auto* nav = navigation(window_);
        auto* home =
            nav ? dynamic_cast<HostHomeViewController*>(nav->topViewController()) : nullptr;
        if (home) tap(home->contactButton());
      },
      chatShown, 10s, true, "the chat screen after 联系客服");
  add(
      "typed-and-sent",
      [this] {
        tap(last<TextView>(chatRoot()));
        typeText(QString::fromUtf8("a😀你"));
        pressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      },
      rowWith("a😀你"), 15s, true, "a sent row reading a😀你");
  add(
      "agent-media",
      [this] {
        typeText(QString::fromUtf8("转人工"));
        pressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      },
      rowWith("manual.pdf"), 30s, true, "the agent's media rows after 转人工");
  add(
      "voice-playing",
      [this] {
        if (auto* voice = revealInChat<ovra::NoxChatMessageVoiceCell>()) tap(voice->voiceButton());
      },
      [this] {
        auto* voice = last<ovra::NoxChatMessageVoiceCell>(chatRoot());
        return voice && voice->voiceIcon() && voice->voiceIcon()->isAnimating();
      },
      5s, false, "the voice row animating after a tap");
  add(
      "voice-ended", [] {},
      [this] {
        auto* voice = last<ovra::NoxChatMessageVoiceCell>(chatRoot());
        return voice && voice->voiceIcon() && !voice->voiceIcon()->isAnimating();
      },
      15s, false, "the voice row to stop when the clip ends or cannot play");
  add(
      "video-playing",
      [this] {
        if (auto* video = revealInChat<ovra::NoxChatMessageVideoCell>()) tap(video->imageBtn());
      },
      [this] { return pictureMoves(); }, 20s, false,
      "a moving picture in the video viewer (the video viewer's download and player)");
  add(
      "video-closed", [this] { pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")); },
      chatShown, 5s, true, "Escape to close the video viewer");
  add(
      "file-opened",
      [this] {
        if (View* card = revealDescribing("manual.pdf")) tap(card);
      },
      [this] { return !dynamic_cast<ovra::OvraCustomerChatVC*>(window_.topViewController()); }, 10s,
      false, "the file card to open its page (the web engine must start)");
  add(
      "file-closed",
      [this, chatShown] {
        if (!chatShown()) pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
      },
      chatShown, 5s, true, "Escape to go back from the file page");
  add(
      "survey-offered",
      [this] {
        // The visitor ends the session from the more-board.
        if (View* plus = findDescribing("chatBox_extendBoard")) tap(plus);
        timer_ = MainQueue::current().after(1s, [this] {
          // The item's picture (its title label takes no touches).
          View* end = findDescribing("onlineCloseChat");
          tap(end ? end : findDescribing("结束会话"));
        });
      },
      [this] { return last<ovra::OSEventSatisfactionCell>(chatRoot()) != nullptr; }, 15s, false,
      "the survey row after 结束会话");
  add(
      "survey-answered",
      [this] {
        tap(findDescribing("非常满意"));
        timer_ = MainQueue::current().after(800ms, [this] { tap(findDescribing("提交")); });
      },
      [this] { return last<ovra::OSEventSatisfactionCell>(chatRoot()) && !findDescribing("提交"); },
      10s, false, "the survey row closed after 非常满意 and 提交");
  add(
      "reopened-after-survey",
      [this, chatShown] {
        pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        timer_ = MainQueue::current().after(1500ms, [this, chatShown] {
          if (chatShown()) pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
          timer_ = MainQueue::current().after(1500ms, [this] {
            auto* nav = navigation(window_);
            auto* home =
                nav ? dynamic_cast<HostHomeViewController*>(nav->topViewController()) : nullptr;
            if (home) tap(home->contactButton());
          });
        });
      },
      [this] {
        // The answered survey of the last session, found again in the reopened chat's history.
        return revealInChat<ovra::OSEventSatisfactionCell>() && !findDescribing("提交");
      },
      20s, false, "the reopened chat's survey row to show it answered");
  add(
      "resized-500",
      [this] {
        if (QGraphicsView* view = window_.graphicsView()) view->window()->resize(500, 812);
      },
      [this] { return window_.bounds().width() == 500; }, 5s, true, "the window at 500 wide");
  add(
      "resized-320",
      [this] {
        if (QGraphicsView* view = window_.graphicsView()) view->window()->resize(320, 600);
      },
      [this] { return window_.bounds().width() == 320; }, 5s, true, "the window at 320 wide");
  add(
      "typed-at-320",
      [this] {
        tap(last<TextView>(chatRoot()));
        typeText(QString::fromUtf8("窄窗口也能输入"));
        pressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      },
      rowWith("窄窗口也能输入"), 15s, true, "a row sent from the 320-wide window");
  add(
      "back-home", [this] { pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")); },
      [this] { return navigation(window_) && navigation(window_)->viewControllers().size() == 1; },
      5s, true, "Escape back to the home screen");
}

void HostLiveScript::run(std::size_t index) {
  if (index >= steps_.size()) {
    std::cout << "live: done, " << failures_ << " required step(s) failed, " << pending_
              << " step(s) waiting for other work" << std::endl;
    finish_(failures_ == 0 ? 0 : 2);
    return;
  }
  window_.layoutIfNeeded();
  steps_[index].action();
  poll(index, MainQueue::current().now() + steps_[index].bound);
}

void HostLiveScript::poll(std::size_t index, TimePoint deadline) {
  window_.layoutIfNeeded();
  if (steps_[index].done()) return finishStep(index, true);
  if (MainQueue::current().now() >= deadline) return finishStep(index, false);
  timer_ = MainQueue::current().after(kPoll, [this, index, deadline] { poll(index, deadline); });
}

void HostLiveScript::finishStep(std::size_t index, bool passed) {
  const Step& step = steps_[index];
  // A moment for the screen to settle before its picture is taken.
  timer_ = MainQueue::current().after(400ms, [this, index, passed] {
    const Step& s = steps_[index];
    shoot(s.name);
    if (passed) {
      std::cout << "live: " << s.name << ": ok" << std::endl;
    } else if (s.required) {
      ++failures_;
      std::cout << "live: " << s.name << ": FAILED waiting for " << s.waitingFor << std::endl;
    } else {
      ++pending_;
      std::cout << "live: " << s.name << ": PENDING, no " << s.waitingFor << " yet" << std::endl;
    }
    run(index + 1);
  });
  (void)step;
}

void HostLiveScript::typeText(const QString& text) {
  // One key event per character as the desktop sends them: an emoji is one event whose text
  // is a surrogate pair.
  for (const char32_t c : text.toUcs4())
    pressKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
}

void HostLiveScript::pressKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QGraphicsView* view = window_.graphicsView();
  if (!view) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(view, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(view, &release);
}

bool HostLiveScript::tap(View* view) {
  if (!view) return false;
  window_.layoutIfNeeded();
  const QPointF point = view->mapToScene(view->bounds().center());
  window_.dispatchTouch(1, TouchPhase::Began, point);
  window_.dispatchTouch(1, TouchPhase::Ended, point);
  return true;
}

bool HostLiveScript::shoot(const std::string& name) {
  QGraphicsView* view = window_.graphicsView();
  if (!view || !QDir().mkpath(screensDir_)) return false;
  const QString path = screensDir_ + "/" + QString::fromStdString(name) + ".png";
  // The top-level window as it is on screen, native overlays (web pages) included.
  return view->window()->grab().save(path, "PNG");
}

View* HostLiveScript::chatRoot() const {
  ovra::OvraCustomerChatVC* chat = chatOnTop(window_);
  return chat ? chat->view() : nullptr;
}

View* HostLiveScript::findDescribing(const std::string& text) const {
  View* root = chatRoot();
  return root ? deepestDescribing(*root, text) : nullptr;
}

View* HostLiveScript::revealDescribing(const std::string& text) {
  auto* table = first<TableView>(chatRoot());
  if (!table) return nullptr;
  const QRectF shown = table->mapToScene(table->bounds()).boundingRect();
  for (double y = table->contentOffset().y();; y -= table->bounds().height() * 0.6) {
    table->setContentOffset(QPointF(0, std::max(0.0, y)));
    window_.layoutIfNeeded();
    View* found = findDescribing(text);
    if (found && shown.contains(found->mapToScene(found->bounds().center()))) return found;
    if (y <= 0) return nullptr;
  }
}

template <class T>
T* HostLiveScript::revealInChat() {
  auto* table = first<TableView>(chatRoot());
  if (!table) return nullptr;
  // From the bottom up, a screen at a time.
  for (double y = table->contentOffset().y(); y >= -table->bounds().height();
       y -= table->bounds().height() * 0.6) {
    table->setContentOffset(QPointF(0, std::max(0.0, y)));
    window_.layoutIfNeeded();
    if (T* found = last<T>(table)) return found;
    if (y <= 0) break;
  }
  return nullptr;
}

bool HostLiveScript::pictureMoves() {
  QGraphicsView* view = window_.graphicsView();
  // Only while a screen is presented over the chat (the video viewer).
  if (!view || dynamic_cast<ovra::OvraCustomerChatVC*>(window_.topViewController())) return false;
  const QImage a = view->window()->grab().toImage();
  QApplication::processEvents();
  QEventLoop wait;
  QTimer::singleShot(500, &wait, &QEventLoop::quit);
  wait.exec();
  const QImage b = view->window()->grab().toImage();
  if (a.size() != b.size()) return false;
  int changed = 0;
  for (int y = a.height() / 4; y < a.height() * 3 / 4; y += 2)
    for (int x = 0; x < a.width(); x += 2) changed += a.pixel(x, y) != b.pixel(x, y);
  return changed > 200;
}

}  // namespace host
