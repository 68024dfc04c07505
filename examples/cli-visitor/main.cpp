// Terminal visitor: starts the customer-service mode against the stand-in's run file, opens
// a session and chats on stdin/stdout. Usage: cli-visitor <run.json>. "/quit" ends it.
// Lines typed before the session is open are sent once it is.
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"

namespace {

using ovra::platform::Json;

// Prints every online event or message as one line: its type and its content.
class Printer : public ovra::KoxClientReceiveMessageDelegate {
 public:
  void onReceived(std::shared_ptr<ovra::OvraMessage> m, std::int32_t) override {
    if (!m) return;
    std::string body;
    if (const auto* answers = m->robotAnswers()) {
      for (const auto& part : *answers) {
        if (part) body += " [" + part->type + "] " + part->text;
      }
    } else if (auto picture = m->contentAs<ovra::ImageMessage>()) {
      body = " picture " + picture->imgUrlPath;
    } else if (auto content = m->contentObject()) {
      Json coder = content->encodeWithCoder();
      // The raw payload text repeats what the model's own members say.
      if (const auto raw = ovra::platform::jsonString(coder, "content");
          raw && ovra::platform::parseJsonObject(*raw)) {
        coder.erase("content");
      }
      body = " " + ovra::platform::dumpJson(coder);
    } else if (const auto* raw = m->rawContent()) {
      body = " " + ovra::platform::dumpJson(*raw);
    }
    std::cout << "<< " << m->type << body << std::endl;
  }
  void onReceivedWithMessageType(std::shared_ptr<ovra::OvraMessage>, std::int32_t) override {}
};

void fail(const char* what, std::int64_t code, const std::string& text) {
  std::cout << "!! " << what << " " << code << " " << text << std::endl;
}

// Reads one stdin line on a worker and hands it to the main queue.
void readLine(std::function<void(bool, std::string)> onLine) {
  auto* main = &ovra::platform::MainQueue::current();
  ovra::platform::WorkerPool::shared().submit([main, onLine = std::move(onLine)] {
    std::string line;
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    main->post([onLine, ok, line] { onLine(ok, line); });
  });
}

void disconnect() {
  ovra::KoxClient::sharedKoxClient().disconnect(
      std::nullopt, [] { ovra::platform::RunLoop::stop(); },
      [](std::int64_t, const std::string&) { ovra::platform::RunLoop::stop(); });
}

void quit() {
  ovra::OnlineEventSendManager::sharedOnlineEventSendManager().chatCloseEventWithSuccess(
      [] {
        // Leaves the service a moment to answer the close (survey offer) before logging out.
        ovra::platform::MainQueue::current().postAfter(std::chrono::milliseconds(1500), disconnect);
      },
      [](std::int64_t code, const std::string& text) {
        fail("chatClose", code, text);
        disconnect();
      });
}

// Reads the visitor's lines from the start, and sends them only while both the broker
// connection and the session are up: lines typed during start-up (or a reconnection) are
// held and sent in order once they are. Announces the visitor the first time.
class Visitor : public ovra::KoxConnectionStatusChangeDelegate,
                public std::enable_shared_from_this<Visitor> {
 public:
  void start() { readNext(); }
  void sessionOpened() {
    sessionOpen_ = true;
    whenReady();
  }

  void onConnecting() override {}
  void onConnected() override {
    connected_ = true;
    whenReady();
  }
  void onDataSyncing() override {}
  void onDataSynced() override {}
  void onDisConnected() override { connected_ = false; }
  void onReConnecting(std::int32_t, std::int32_t) override {}
  void onReConnected() override { onConnected(); }
  void onKickOut() override { std::cout << "-- kicked out" << std::endl; }

 private:
  bool ready() const { return connected_ && sessionOpen_; }

  void whenReady() {
    if (!ready()) return;
    if (!announced_) {
      announced_ = true;
      ovra::OnlineEventSendManager::sharedOnlineEventSendManager().chatOnlineEventWithSuccess(
          {}, [](std::int64_t code, const std::string& text) { fail("chatOnline", code, text); });
    }
    while (ready() && !held_.empty()) {
      const std::string line = std::move(held_.front());
      held_.pop_front();
      handle(line);
    }
  }

  void readNext() {
    std::weak_ptr<Visitor> weak = weak_from_this();
    readLine([weak](bool ok, const std::string& line) {
      if (auto self = weak.lock()) self->typed(ok, line);
    });
  }

  void typed(bool ok, const std::string& text) {
    const std::string line = ok ? text : "/quit";
    if (line != "/quit") readNext();
    if (!ready() || !held_.empty()) {
      held_.push_back(line);
      return;
    }
    handle(line);
  }

  // A /quit closes the session only once every line before it is sent: the close must not
  // overtake them.
  void handle(const std::string& line) {
    if (line == "/quit") {
      quitAsked_ = true;
      return quitWhenSent();
    }
    if (line.empty()) return;
    ++sending_;
    std::weak_ptr<Visitor> weak = weak_from_this();
    auto done = [weak] {
      if (auto self = weak.lock()) {
        --self->sending_;
        self->quitWhenSent();
      }
    };
    ovra::OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
        line, [done](std::shared_ptr<ovra::OvraMessage>) { done(); },
        [done](std::int64_t code, const std::string& text) {
          fail("send", code, text);
          done();
        });
  }

  void quitWhenSent() {
    if (!quitAsked_ || sending_ > 0 || quitting_) return;
    quitting_ = true;
    quit();
  }

  bool connected_ = false;
  bool sessionOpen_ = false;
  bool announced_ = false;
  bool quitAsked_ = false;
  bool quitting_ = false;
  int sending_ = 0;
  std::deque<std::string> held_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: cli-visitor <run.json>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  const Json run =
      ovra::platform::parseJsonOptional(std::string(std::istreambuf_iterator<char>(in), {}))
          .value_or(Json());
  if (!run.is_object()) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  ovra::platform::AsioMainQueue queue;
  ovra::platform::MainQueue::setCurrent(&queue);
  ovra::platform::HostConfig::setSetting(ovra::KoxClient::kMqttPortSetting,
                                         std::to_string(run["broker"].value("port", 0)));
  ovra::platform::HostConfig::setSetting(ovra::KoxClient::kCaFileSetting,
                                         run["broker"].value("caFile", std::string()));
  // The service signs log reports with a suffix of its own; without it every report is refused.
  ovra::platform::HostConfig::setSetting(ovra::KoxClient::kLogReportSuffixSetting,
                                         run.value("logReportSuffix", std::string()));
  const Json& online = run["online"];
  ovra::OnlineInitOption::shareOnlineInitOption().initWithOptionIsDebug(
      false, run.value("apiUrl", std::string()), run.value("onlineUrl", std::string()),
      online.value("accessSecret", std::string()), online.value("accessId", std::string()),
      online.value("enterpriseId", std::string()));
  auto printer = std::make_shared<Printer>();
  ovra::KoxClient::sharedKoxClient().setKoxReceiveMessageDelegate(printer);
  auto visitor = std::make_shared<Visitor>();
  ovra::KoxClient::sharedKoxClient().setKoxConnectionStatusChangeDelegate(visitor);
  visitor->start();

  auto& manager = ovra::OnlineRequestManager::sharedCustomerManager();
  manager.getUserInfoWithUserId(
      "cli-visitor", "终端访客", "", "",
      [&manager, visitor] {
        std::cout << "-- connected; opening a session" << std::endl;
        manager.visitorReadyWithDict(
            Json::object(),
            [visitor](std::shared_ptr<ovra::OvraSessionInfoModel>) {
              std::cout << "-- session open; type a line, \"转人工\" for an agent, /quit to end"
                        << std::endl;
              visitor->sessionOpened();
            },
            [](std::int64_t code, const std::string& text) {
              fail("session", code, text);
              ovra::platform::RunLoop::stop();
            });
      },
      [](std::int64_t code, const std::string& text) {
        fail("connect", code, text);
        ovra::platform::RunLoop::stop();
      },
      {});
  ovra::platform::RunLoop::run();
  ovra::platform::MainQueue::setCurrent(nullptr);
  return 0;
}
