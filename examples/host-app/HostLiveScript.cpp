/*
 * Plays a visitor's session against the running app: it taps, types, resizes the window, stops and
 * restarts the message broker, and checks what the screen shows. start() builds the step list and
 * waits for the connection; run, poll, finishStep and shootWhenShown then hand one step to the
 * next through main-queue timers, so the app keeps working between checks. A step has an action, a
 * condition polled up to a time bound, and a picture saved at the end. Steps depend on the screen,
 * the open session and the members left by earlier ones, so their order matters.
 */
#include "HostLiveScript.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QUrlQuery>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "HostHomeViewController.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageInvestigationCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVoiceCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraChatVoicePlayer.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/net/Http.h"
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

// Walks depth first and puts a parent before its children. A hidden view cuts off its whole
// subtree, so a match under a hidden parent is not found.
template <class T>
void collect(View& view, std::vector<T*>& out) {
  if (view.isHidden()) return;
  if (auto* t = dynamic_cast<T*>(&view)) out.push_back(t);
  for (View* child : view.subviews()) collect(*child, out);
}

// First in tree order: for a root holding A, with B inside A, and then C, the order is A, B, C, so
// this gives A and last() gives C.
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

// Children are asked before the view itself, so the result is the innermost match and a tap lands
// on the item rather than on a container whose description also has the text. The text may stand
// anywhere in the description.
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

// Null as well when another screen, such as home, is on top of the navigation stack, so steps use
// it to tell whether the chat has been pushed.
ovra::OvraCustomerChatVC* chatOnTop(Window& window) {
  NavigationController* nav = navigation(window);
  return nav ? dynamic_cast<ovra::OvraCustomerChatVC*>(nav->topViewController()) : nullptr;
}

}  // namespace

HostLiveScript::HostLiveScript(Window& window, QString screensDir, Json run, Broker broker,
                               std::function<void(int)> finish)
    : window_(window),
      screensDir_(std::move(screensDir)),
      run_(std::move(run)),
      broker_(std::move(broker)),
      finish_(std::move(finish)) {}

// Subscribes before asking for the present state, so a connection made in between is not missed.
// Both ways call begin, and started_ lets only the first through. begin puts its own timer in
// timer_, in place of the 60 s wait, and the wait is not armed at all when the kit was already
// connected. Result 1 means the script never began.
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
    timer_ = MainQueue::current().after(60s, [this] {
      if (started_) return;
      std::cout << "live: not connected within 60 s" << std::endl;
      finish_(1);
    });
  }
}

void HostLiveScript::add(std::string name, std::function<void()> action, std::function<bool()> done,
                         std::chrono::milliseconds bound, std::string waitingFor) {
  steps_.push_back(Step{std::move(name),
                        std::move(action),
                        std::move(done),
                        bound,
                        std::move(waitingFor),
                        {},
                        false});
}

// Changes the step added last, so it has to follow its add() directly and needs at least one step
// in the list.
void HostLiveScript::showing(std::function<std::shared_ptr<ovra::KoxMessageFrame>()> subject,
                             bool reveal) {
  steps_.back().subject = std::move(subject);
  steps_.back().reveal = reveal;
}

// Only records the steps; nothing here runs until run() reaches them. Conditions are called again
// on every poll, and several of them also act, so those remember in a member what they have
// already done.
void HostLiveScript::buildSteps() {
  auto chatShown = [this] { return chatOnTop(window_) != nullptr; };
  auto rowWith = [this](std::string text) {
    return [this, text] { return findDescribing(text) != nullptr; };
  };
  add(
      "home", [] {}, [this] { return navigation(window_) != nullptr; }, 20s, "the home screen");
  add(
      "chat",
      [this] {
        auto* nav = navigation(window_);
        auto* home =
            nav ? dynamic_cast<HostHomeViewController*>(nav->topViewController()) : nullptr;
        if (home) tap(home->contactButton());
      },
      chatShown, 30s, "the chat screen after 联系客服");
  add(
      "typed-and-sent",
      [this] {
        tap(last<TextView>(chatRoot()));
        typeText(QString::fromUtf8("a😀你"));
        pressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      },
      rowWith("a😀你"), 30s, "a sent row reading a😀你");
  buildOutageSteps();
  add(
      "agent-media",
      [this] {
        // Taken before the request goes out: newRowOf skips these ids, so media left from earlier
        // sessions cannot satisfy this step or the later ones that look for the agent's rows.
        seenIds_ = messageIds();
        typeText(QString::fromUtf8("转人工"));
        pressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      },
      [this] {
        // Every kind the agent sends, last the order card.
        for (std::string_view kind : {ovra::TypeCustomFile, ovra::TypeVoice, ovra::TypeVideo})
          if (!newRowOf(kind)) return false;
        if (!newRowOf(ovra::TypeCommodityCard) && !newRowOf(ovra::TypeCommodityCardDetails))
          return false;
        // Looked at as a visitor does: the video row in view, its still drawn.
        const auto video = newRowOf(ovra::TypeVideo);
        auto* cell = dynamic_cast<ovra::NoxChatMessageVideoCell*>(revealRow(video));
        // The loop above has just found a video row, so video is set here even when no cell came
        // back.
        const auto& model = *video->model();
        return cell && (model.stillWidth > 0 || model.picWidth > 0) && shownWhole(cell);
      },
      60s, "the agent's media rows after 转人工, the video row in view with its still");
  add(
      "voice-playing", [this] { voiceTapped_ = false; },
      [this] {
        // Tapped once its row has stored the downloaded voice, as a visitor hears it then.
        const auto voice = newRowOf(ovra::TypeVoice);
        if (!voice) return false;
        if (!voiceTapped_) {
          // A shown row fetches its voice.
          auto* cell = dynamic_cast<ovra::NoxChatMessageVoiceCell*>(revealRow(voice));
          const std::string& stored = voice->model()->mediaPath;
          if (!cell || stored.empty() || !QFileInfo::exists(QString::fromStdString(stored)))
            return false;
          // Tapped once only, since a second tap could change the playback under test. Returning
          // false leaves the playing check to the next poll, when the tap has had time to work.
          voiceTapped_ = tap(cell->voiceButton());
          return false;
        }
        auto* cell = dynamic_cast<ovra::NoxChatMessageVoiceCell*>(shownCellOf(voice));
        auto* player = ovra::NoxRecordManager::shareManager().player();
        // Kept for the next step, which takes the end of playback as real only for a clip longer
        // than one second.
        voiceSeconds_ = player ? player->duration() : 0;
        return cell && cell->voiceIcon() && cell->voiceIcon()->isAnimating() && player &&
               player->isPlaying();
      },
      30s, "the agent's voice to download and play after a tap");
  // voiceFailed_ stays set once the message has been seen, even if it vanishes before the next
  // poll; the step then runs to its bound and fails. Silence alone is not enough: the row's icon
  // must have stopped as well.
  add(
      "voice-ended", [this] { voiceFailed_ = false; },
      [this] {
        // The row stops when the clip has played to its end; one that could not play says so.
        if (deepestDescribing(window_.rootView(), ovra::OvraChatVoicePlayer::kCannotPlayText))
          voiceFailed_ = true;
        auto* cell =
            dynamic_cast<ovra::NoxChatMessageVoiceCell*>(shownCellOf(newRowOf(ovra::TypeVoice)));
        auto* player = ovra::NoxRecordManager::shareManager().player();
        const bool playing = player && player->isPlaying();
        return !voiceFailed_ && !playing && voiceSeconds_ > 1 && cell && cell->voiceIcon() &&
               !cell->voiceIcon()->isAnimating();
      },
      20s, "the voice row to stop at the end of its clip");
  add(
      "video-playing",
      [this] {
        // Drops any earlier picture, so that movement is measured only between pictures taken
        // after this tap.
        lastGrab_ = QImage();
        auto* video =
            dynamic_cast<ovra::NoxChatMessageVideoCell*>(revealRow(newRowOf(ovra::TypeVideo)));
        if (video) tap(video->imageBtn());
      },
      [this] { return pictureMoves(); }, 30s,
      "a moving picture in the video viewer (the video viewer's download and player)");
  add(
      "video-closed", [this] { pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")); },
      chatShown, 20s, "Escape to close the video viewer");
  add(
      "file-opened",
      [this] {
        if (View* cell = revealRow(newRowOf(ovra::TypeCustomFile)))
          tap(deepestDescribing(*cell, "manual.pdf"));
      },
      [this] {
        // The page loaded and something of the document drawn, not a white page.
        auto* page = dynamic_cast<ovra::BrakBaseWebViewController*>(window_.topViewController());
        WebView* web = page ? page->webView() : nullptr;
        return web && !web->isLoading() && web->estimatedProgress() >= 1 && pageDrawn();
      },
      // The web engine starts its renderer for this page: on a loaded machine that alone can
      // take half a minute, so the bound only catches a page that never shows.
      120s, "the file card's page to load and show the document (the web engine must start)");
  add(
      "file-closed",
      [this, chatShown] {
        // Escape on the chat itself would leave it for the home screen, so it is pressed only when
        // something else is on top.
        if (!chatShown()) pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
      },
      chatShown, 20s, "Escape to go back from the file page");
  add(
      "survey-offered",
      [this] {
        // The visitor ends the session from the more-board.
        tapped_.clear();
        if (View* plus = findDescribing("chatBox_extendBoard")) tap(plus);
      },
      [this] {
        // Two stages in one condition: first the end-session item is tapped once the board has
        // stopped moving, then, from the next poll on, the survey row is awaited.
        if (!tapped_.count("end")) {
          // The item's picture (its title label takes no touches), once the board shows it.
          if (tapSettled(findDescribing("onlineCloseChat"))) tapped_.insert("end");
          return false;
        }
        return shownCellOf(newRowOf(ovra::TypeInvestigation)) != nullptr;
      },
      30s, "the survey row after 结束会话");
  add(
      "survey-answered", [this] { tapped_.clear(); },
      [this] {
        View* cell = revealRow(newRowOf(ovra::TypeInvestigation));
        if (!dynamic_cast<ovra::OSEventSatisfactionCell*>(cell)) return false;
        // The order of the list is the order of the taps, with at most one button handled in a
        // poll. At the soonest, poll 1 notes where the first button is, poll 2 taps it, polls 3
        // and 4 do the same for the second, and poll 5 checks that the submit button is gone.
        for (const char* button : {"非常满意", "提交"}) {
          if (tapped_.count(button)) continue;
          if (tapSettled(deepestDescribing(*cell, button))) tapped_.insert(button);
          return false;
        }
        return !deepestDescribing(*cell, "提交");
      },
      20s, "the survey row closed after 非常满意 and 提交");
  add(
      "reopened-after-survey", [this] { tapped_.clear(); },
      [this] {
        auto* nav = navigation(window_);
        if (!nav) return false;
        // Escape until home (a board that is open closes first), then 联系客服 again; nothing
        // is pressed while a screen slides.
        if (nav->isTransitioning()) return false;
        auto* home = dynamic_cast<HostHomeViewController*>(nav->topViewController());
        // "left" records that home was reached. Without it, the chat still open from the last
        // session would be taken for the reopened one. Until then each poll sends one Escape;
        // afterwards home means the contact button has to be tapped.
        if (!tapped_.count("left")) {
          if (home) {
            tapped_.insert("left");
          } else {
            pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
          }
          return false;
        }
        if (home) {
          tapSettled(home->contactButton());
          return false;
        }
        // The answered survey of the last session, found again in the reopened chat's history:
        // its row offers no 提交.
        auto* chat = chatOnTop(window_);
        if (!chat) return false;
        std::shared_ptr<ovra::KoxMessageFrame> survey;
        // No break, so the last survey in the list wins when the history holds several.
        for (const auto& frame : chat->dataSource())
          if (frame->model()->message->type == ovra::TypeInvestigation) survey = frame;
        View* cell = revealRow(survey);
        return dynamic_cast<ovra::OSEventSatisfactionCell*>(cell) &&
               !deepestDescribing(*cell, "提交");
      },
      30s, "the reopened chat's survey row to show it answered");
  // The answered survey is above the new session's welcome, where the chat scrolls itself:
  // the visitor scrolls back up to it.
  showing(
      [this]() -> std::shared_ptr<ovra::KoxMessageFrame> {
        // Looked up again on each call, so the row always comes from the chat that is on top at
        // that moment.
        auto* chat = chatOnTop(window_);
        if (!chat) return nullptr;
        std::shared_ptr<ovra::KoxMessageFrame> survey;
        for (const auto& frame : chat->dataSource())
          if (frame->model()->message->type == ovra::TypeInvestigation) survey = frame;
        return survey;
      },
      true);
  add(
      "resized-500",
      [this] {
        if (QGraphicsView* view = window_.graphicsView()) view->window()->resize(500, 812);
      },
      [this, chatShown] { return chatShown() && window_.bounds().width() == 500; }, 20s,
      "the chat in a window 500 wide");
  add(
      "resized-320",
      [this] {
        if (QGraphicsView* view = window_.graphicsView()) view->window()->resize(320, 600);
      },
      [this, chatShown] { return chatShown() && window_.bounds().width() == 320; }, 20s,
      "the chat in a window 320 wide");
  add(
      "typed-at-320",
      [this] {
        tap(last<TextView>(chatRoot()));
        typeText(QString::fromUtf8("窄窗口也能输入"));
        pressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      },
      rowWith("窄窗口也能输入"), 30s, "a row sent from the 320-wide window");
  // One controller left on the stack means that every pushed screen is gone, not just that the
  // chat was left.
  add(
      "back-home", [this] { pressKey(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")); },
      [this] { return navigation(window_) && navigation(window_)->viewControllers().size() == 1; },
      20s, "Escape back to the home screen");
}

// Added in the middle of buildSteps, with the chat already open. The last steps bring the broker
// back, which the agent steps after them need. brokerAnswer_ and controlAnswer_ are empty while a
// request is under way, and comparing an empty optional with true gives false, so "no answer yet"
// simply keeps the poll going.
void HostLiveScript::buildOutageSteps() {
  const std::string sent = "断网时发的";
  const std::string pushed = "断网时客服说的";
  auto connected = [] { return ovra::OvraClientKit::sharedOvraKit().mqttConnected(); };
  add(
      "outage-broker-stopped", [this] { runBroker("kill"); },
      [this, connected] { return brokerAnswer_ == true && !connected(); }, 30s,
      "the broker to stop and the client to hear it (--broker and --broker-dir)");
  add(
      "outage-text-sent",
      [this, sent] {
        tap(last<TextView>(chatRoot()));
        typeText(QString::fromStdString(sent));
        pressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      },
      [this, sent] {
        // Refused at once while the broker is away: the row shows its retry mark.
        failedRow_.reset();
        auto* chat = chatOnTop(window_);
        if (!chat) return false;
        // Found anew in each poll and kept in failedRow_, because the retry step needs this very
        // frame to reach its button.
        for (const auto& frame : chat->dataSource())
          if (frame->model()->message->contentText() == sent) failedRow_ = frame;
        if (!failedRow_ ||
            failedRow_->model()->message->deliveryState != ovra::DeliveryState::Failed)
          return false;
        auto* cell = dynamic_cast<ovra::NoxChatMessageBaseCell*>(revealRow(failedRow_));
        return cell && !cell->retryButton()->isHidden();
      },
      20s, "the text sent while the broker is away to show its retry mark");
  // A count of zero together with the accepted request shows that the text did not arrive live, so
  // its later appearance has to come from catching up.
  add(
      "outage-text-pushed", [this, pushed] { agentSays(pushed); },
      [this, pushed] { return controlAnswer_ == true && rowsReading(pushed) == 0; }, 20s,
      "the stand-in to take a text for the visitor while no broker carries it");
  // Exactly one row: zero would mean the text was lost, two that it was added twice.
  add(
      "outage-broker-started", [this] { runBroker("start"); },
      [this, pushed, connected] {
        // The client comes back on its own back-off, and the screen catches up.
        return brokerAnswer_ == true && connected() && rowsReading(pushed) == 1;
      },
      120s, "the reconnection and the text the service sent meanwhile, shown once");
  // The chat scrolls to what the service sent meanwhile by itself.
  showing([this, pushed] { return lastRowReading(pushed); }, false);
  add(
      "outage-retry-tapped",
      [this] {
        // revealRow looks for the same frame object, not an equal text. If the chat no longer
        // lists that object, there is no cell and no tap.
        auto* cell = dynamic_cast<ovra::NoxChatMessageBaseCell*>(revealRow(failedRow_));
        if (cell) tap(cell->retryButton());
      },
      [this, sent, pushed] {
        return failedRow_ &&
               failedRow_->model()->message->deliveryState == ovra::DeliveryState::Sent &&
               rowsReading(sent) == 1 && rowsReading(pushed) == 1;
      },
      30s, "the retried text to turn sent, one row of it");
}

// Clears the last answer first, so that the result of an earlier call cannot pass for this one.
// Without a script or folder the answer is false at once, and the waiting step fails when its
// bound is reached.
void HostLiveScript::runBroker(const std::string& verb) {
  brokerAnswer_.reset();
  if (broker_.script.empty() || broker_.dir.empty()) {
    brokerAnswer_ = false;
    return;
  }
  // Single quotes around each argument: the paths come from the command line.
  auto quoted = [](const std::string& text) {
    // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'. Other characters have no meaning to the shell between single quotes.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  };
  const std::string command =
      quoted(broker_.script) + " " + verb + " --dir " + quoted(broker_.dir) + " >/dev/null 2>&1";
  // The script waits for the broker: off the main queue, so the window keeps drawing.
  asyncThenMain(
      globalQueue(), [command] { return std::system(command.c_str()) == 0; },
      [this](bool ok) { brokerAnswer_ = ok; }, false);
}

// Posts a chat message in the agent's name for the current visitor. The call returns before the
// answer is in; controlAnswer_ is empty until then.
void HostLiveScript::agentSays(const std::string& text) {
  controlAnswer_.reset();
  HttpRequest request;
  request.method = HttpMethod::Post;
  request.url = run_.value("controlUrl", std::string()) + "/push";
  request.bodyKind = HttpBodyKind::Json;
  request.json =
      dumpJson(Json{{"visitorId", ovra::OnlineDataSave::shareOnlineDataSave().getVisitorId()},
                    {"payload",
                     {{"event", "chatMessage"},
                      {"senderType", "1"},
                      {"sender", "agent-01"},
                      {"sendName", "客服小欧"},
                      {"messageType", 1},
                      {"content", text}}}});
  HttpClient::shared().send(request,
                            [this](const HttpResponse& reply) { controlAnswer_ = reply.ok(); });
}

// Counts text rows whose content equals the text exactly. It also gives 0 when the chat is not on
// top, so a zero alone does not prove that the row is missing.
int HostLiveScript::rowsReading(const std::string& text) const {
  auto* chat = chatOnTop(window_);
  if (!chat) return 0;
  int n = 0;
  for (const auto& frame : chat->dataSource()) {
    n += frame->model()->message->type == ovra::TypeText &&
         frame->model()->message->contentText() == text;
  }
  return n;
}

// Runs the action once and starts the clock after it, so time spent in the action does not count
// against the bound. Past the last step it reports 0 when all passed and 2 when some failed.
void HostLiveScript::run(std::size_t index) {
  if (index >= steps_.size()) {
    std::cout << "live: done, " << failures_ << " step(s) failed" << std::endl;
    finish_(failures_ == 0 ? 0 : 2);
    return;
  }
  window_.layoutIfNeeded();
  steps_[index].action();
  poll(index, MainQueue::current().now() + steps_[index].bound);
}

// The condition is tested before the deadline, so it gets at least one check and a success on the
// last poll still counts. A bound of 20 s allows about 200 checks.
void HostLiveScript::poll(std::size_t index, TimePoint deadline) {
  window_.layoutIfNeeded();
  if (steps_[index].done()) return finishStep(index, true);
  if (MainQueue::current().now() >= deadline) return finishStep(index, false);
  timer_ = MainQueue::current().after(kPoll, [this, index, deadline] { poll(index, deadline); });
}

void HostLiveScript::finishStep(std::size_t index, bool passed) {
  // A moment for the screen to settle before its picture is taken.
  timer_ = MainQueue::current().after(400ms, [this, index, passed] {
    shootWhenShown(index, passed, MainQueue::current().now() + 20s);
  });
}

// A passed step with a subject gets up to 20 s more for its row to be wholly visible, scrolling to
// it only if reveal is set; otherwise the chat must get there by itself. If the row never shows,
// the step is turned into a failed one. Failed steps and steps without a subject are photographed
// straight away.
void HostLiveScript::shootWhenShown(std::size_t index, bool passed, TimePoint deadline) {
  const Step& s = steps_[index];
  if (passed && s.subject) {
    window_.layoutIfNeeded();
    const auto row = s.subject();
    if (!rowShownWhole(row)) {
      if (MainQueue::current().now() < deadline) {
        if (s.reveal) revealRow(row);
        timer_ = MainQueue::current().after(
            kPoll, [this, index, passed, deadline] { shootWhenShown(index, passed, deadline); });
        return;
      }
      passed = false;
      std::cout << "live: " << s.name << ": its row never showed whole above the input bar"
                << std::endl;
    }
  }
  shoot(s.name);
  if (passed) {
    std::cout << "live: " << s.name << ": ok" << std::endl;
  } else {
    ++failures_;
    std::cout << "live: " << s.name << ": FAILED waiting for " << s.waitingFor << std::endl;
  }
  // A failure does not stop the script: the next step runs anyway, and the count decides the final
  // result.
  run(index + 1);
}

void HostLiveScript::typeText(const QString& text) {
  // One key event per character as the desktop sends them: an emoji is one event whose text
  // is a surrogate pair.
  for (const char32_t c : text.toUcs4())
    pressKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
}

// sendEvent delivers before it returns, so the events can live on the stack. They go to the
// graphics view, which passes them on to whatever has focus; a text field therefore has to be
// tapped before typing.
void HostLiveScript::pressKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QGraphicsView* view = window_.graphicsView();
  if (!view) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(view, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(view, &release);
}

// Taps only when two calls in a row find the same view at the same place, so that a sliding view
// is not missed. With the centre at y 640, 612 and 612, the third call taps. There is one
// remembered place, so a caller should follow one view at a time. The stored pointer is compared,
// never followed, as the view may be gone.
bool HostLiveScript::tapSettled(View* view) {
  if (!view) {
    settling_.reset();
    return false;
  }
  const QPointF at = view->mapToScene(view->bounds().center());
  const bool settled = settling_ && settling_->first == view && settling_->second == at;
  settling_ = std::make_pair(view, at);
  if (!settled) return false;
  settling_.reset();
  return tap(view);
}

// Layout runs first so that the centre is the current one. True means that the touch was sent, not
// that the view reacted to it.
bool HostLiveScript::tap(View* view) {
  if (!view) return false;
  window_.layoutIfNeeded();
  const QPointF point = view->mapToScene(view->bounds().center());
  window_.dispatchTouch(1, TouchPhase::Began, point);
  window_.dispatchTouch(1, TouchPhase::Ended, point);
  return true;
}

// The file is named after the step, so two steps of the same name would overwrite each other's
// picture.
bool HostLiveScript::shoot(const std::string& name) {
  QGraphicsView* view = window_.graphicsView();
  if (!view || !QDir().mkpath(screensDir_)) return false;
  const QString path = screensDir_ + "/" + QString::fromStdString(name) + ".png";
  // The top-level window as it is on screen, native overlays (web pages) included.
  return view->window()->grab().save(path, "PNG");
}

std::set<std::string> HostLiveScript::messageIds() const {
  std::set<std::string> ids;
  if (auto* chat = chatOnTop(window_))
    for (const auto& frame : chat->dataSource())
      if (frame->model() && frame->model()->message) ids.insert(frame->model()->message->messageId);
  return ids;
}

// Searches from the end, so with several new rows of a kind the latest is returned. If seenIds_ is
// empty, every row counts as new.
std::shared_ptr<ovra::KoxMessageFrame> HostLiveScript::newRowOf(std::string_view kind) const {
  auto* chat = chatOnTop(window_);
  if (!chat) return nullptr;
  const auto& rows = chat->dataSource();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const auto& model = (*it)->model();
    if (model && model->message && model->message->type == kind &&
        !seenIds_.count(model->message->messageId))
      return *it;
  }
  return nullptr;
}

View* HostLiveScript::chatRoot() const {
  ovra::OvraCustomerChatVC* chat = chatOnTop(window_);
  return chat ? chat->view() : nullptr;
}

View* HostLiveScript::findDescribing(const std::string& text) const {
  View* root = chatRoot();
  return root ? deepestDescribing(*root, text) : nullptr;
}

// The position in the data source is used as the row number in section 0, so the fifth frame is
// row 4. The scroll is not animated and layout follows at once, because the cell is asked for
// right after. The result can still be null.
TableViewCell* HostLiveScript::revealRow(const std::shared_ptr<ovra::KoxMessageFrame>& frame) {
  auto* chat = chatOnTop(window_);
  auto* table = first<TableView>(chatRoot());
  if (!chat || !table || !frame) return nullptr;
  const auto& rows = chat->dataSource();
  const auto it = std::find(rows.begin(), rows.end(), frame);
  if (it == rows.end()) return nullptr;
  const auto path = IndexPath::forRow(static_cast<int>(it - rows.begin()), 0);
  // Shown whole, in the middle of the table, as a visitor would look at it.
  table->scrollToRowAtIndexPath(path, TableViewScrollPosition::Middle, false);
  window_.layoutIfNeeded();
  return table->cellForRowAtIndexPath(path);
}

// Same lookup as revealRow but without scrolling, for conditions that must leave the view where
// the chat has put it.
TableViewCell* HostLiveScript::shownCellOf(
    const std::shared_ptr<ovra::KoxMessageFrame>& frame) const {
  auto* chat = chatOnTop(window_);
  auto* table = first<TableView>(chatRoot());
  if (!chat || !table || !frame) return nullptr;
  const auto& rows = chat->dataSource();
  const auto it = std::find(rows.begin(), rows.end(), frame);
  if (it == rows.end()) return nullptr;
  return table->cellForRowAtIndexPath(IndexPath::forRow(static_cast<int>(it - rows.begin()), 0));
}

// The visible part is the table's size placed at its scroll offset: offset 300 and height 500 show
// 300 to 800, so a row from 760 to 820 is not whole.
bool HostLiveScript::shownWhole(TableViewCell* cell) const {
  auto* table = first<TableView>(chatRoot());
  if (!cell || !table) return false;
  const QRectF inTable = cell->convertRectTo(cell->bounds(), table);
  const QRectF visible(table->contentOffset(), table->bounds().size());
  return visible.contains(inTable);
}

// Uses the table's own row rectangle, so it can judge a row that has no cell yet, and then
// requires the cell too.
bool HostLiveScript::rowShownWhole(const std::shared_ptr<ovra::KoxMessageFrame>& frame) const {
  auto* chat = chatOnTop(window_);
  auto* table = first<TableView>(chatRoot());
  if (!chat || !table || !frame) return false;
  const auto& rows = chat->dataSource();
  const auto it = std::find(rows.begin(), rows.end(), frame);
  if (it == rows.end()) return false;
  const QRectF row =
      table->rectForRowAtIndexPath(IndexPath::forRow(static_cast<int>(it - rows.begin()), 0));
  const QRectF visible(table->contentOffset(), table->bounds().size());
  // The table ends where the input bar begins.
  const double bar = chat->chatBoxVC()->view()->mapToScene(QPointF()).y();
  const double tableBottom = table->mapToScene(QPointF(0, table->bounds().height())).y();
  // An empty rectangle does not count as shown. Half a unit is allowed for rounding: with the bar
  // at 540, a table ending at 540.5 passes and one ending at 541 does not.
  return !row.isEmpty() && visible.contains(row) && tableBottom <= bar + 0.5 &&
         shownCellOf(frame) != nullptr;
}

std::shared_ptr<ovra::KoxMessageFrame> HostLiveScript::lastRowReading(
    const std::string& text) const {
  auto* chat = chatOnTop(window_);
  if (!chat) return nullptr;
  const auto& rows = chat->dataSource();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const auto& message = (*it)->model()->message;
    if (message->type == ovra::TypeText && message->contentText() == text) return *it;
  }
  return nullptr;
}

// Samples every third pixel in the middle three fifths of the height. A grab of 375 by 812 gives
// 125 x 163 = 20375 samples, so it takes at least 1019 light and 21 dark ones. An all-white page
// has no dark samples, and a mid-grey one has neither.
bool HostLiveScript::pageDrawn() const {
  QGraphicsView* view = window_.graphicsView();
  if (!view) return false;
  // Below the navigation bar a drawn document is a light page with black marks on it (a
  // document viewer's backdrop is a mid grey, a page not drawn yet all white).
  const QImage grab = view->window()->grab().toImage();
  int light = 0, dark = 0, samples = 0;
  for (int y = grab.height() / 5; y < grab.height() * 4 / 5; y += 3) {
    for (int x = 0; x < grab.width(); x += 3) {
      const int l = grab.pixelColor(x, y).lightness();
      light += l > 235;
      dark += l < 60;
      ++samples;
    }
  }
  return light > samples / 20 && dark > samples / 1000;
}

bool HostLiveScript::pictureMoves() {
  QGraphicsView* view = window_.graphicsView();
  // Only while a screen is presented over the chat (the video viewer).
  if (!view || dynamic_cast<ovra::OvraCustomerChatVC*>(window_.topViewController())) {
    lastGrab_ = QImage();
    return false;
  }
  // Two pictures of the window at least half a second apart.
  const TimePoint now = MainQueue::current().now();
  // Returns without touching the stored picture, so the half second is measured from the last grab
  // and not from the last poll.
  if (!lastGrab_.isNull() && now - lastGrabAt_ < 500ms) return false;
  const QImage grab = view->window()->grab().toImage();
  const QImage before = std::exchange(lastGrab_, grab);
  lastGrabAt_ = now;
  // The first grab is compared with a null image, so it ends here and only serves as the start for
  // the next one. A window resized in between ends here too, which keeps the pixel reads below in
  // range.
  if (before.size() != grab.size()) return false;
  // Compares every second pixel both ways in the middle half of the height. For 375 by 812 that is
  // 188 x 203 = 38164 points, of which more than 200 must differ; a changing spot of 20 by 20
  // covers only about 100 and does not pass as video.
  int changed = 0;
  for (int y = grab.height() / 4; y < grab.height() * 3 / 4; y += 2)
    for (int x = 0; x < grab.width(); x += 2) changed += before.pixel(x, y) != grab.pixel(x, y);
  return changed > 200;
}

}  // namespace host
