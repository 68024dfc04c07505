// The visitor's announcement through a broker its operator stopped, against a stand-in and
// broker of their own: the chat is entered while the broker is away, and once it is back the
// announcement reaches the service ahead of what the visitor types after it, and the robot
// greets the visitor once. A stopping broker publishes the wills of its sessions on its way out,
// and the service received the visitor's only half: that must not cost the next message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/integration/kit-chat/PrivateServiceChatFixture.h"
#include "tests/support/devservice/DevserviceTestClient.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

class ChatAnnouncementOutageServiceTest : public test::PrivateServiceChatFixture {
 protected:
  ChatAnnouncementOutageServiceTest() : PrivateServiceChatFixture("announce-outage") {}
  // The events and texts of this visitor the stand-in took in, in the order it took them.
  std::vector<std::string> serviceTook() {
    std::vector<std::string> took;
    const auto received = test::standInReceived(run);
    EXPECT_TRUE(received) << "the stand-in did not answer";
    if (!received) return took;
    const std::string me = KoxClient::sharedKoxClient().userId();
    for (const Json& p : (*received)["payloads"]) {
      if (p.value("senderId", "") != me) continue;
      const Json& payload = p["payload"];
      const std::string event = payload.value("event", "");
      took.push_back(event == "chatMessage" ? payload.value("content", Json()).dump() : event);
    }
    return took;
  }
  // Blocks, without running the main queue (so the client cannot reconnect meanwhile), until
  // the stand-in has subscribed to the gateway again after its second connect.
  bool serviceReadsTheGatewayAgain() {
    devservice::test::DevserviceTestClient stand(service->runFile());
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      const Json status = stand.received().value("mqtt", Json::object());
      if (status.value("subscribed", false) && status.value("connects", 0) >= 2) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  std::size_t robotRows() const {
    std::size_t n = 0;
    for (const auto& r : chat->dataSource()) n += r->model()->message->type == TypeRobotCombination;
    return n;
  }
};

TEST_F(ChatAnnouncementOutageServiceTest,
       AChatEnteredWhileTheBrokerIsStoppedIsGreetedOnceItIsBack) {
  const std::string visitor = "stopped-broker-" + std::to_string(::getpid());
  ASSERT_NO_FATAL_FAILURE(connectAs(visitor));
  settle();
  ASSERT_TRUE(service->stopBroker());
  ASSERT_TRUE(waitFor([&] { return !kit().mqttConnected(); })) << "the stop was never heard";
  openChat();
  settle();
  EXPECT_FALSE(chat->isOpenSession());
  EXPECT_EQ(robotRows(), 0u);
  shoot("stopped-broker-entry");

  ASSERT_TRUE(service->restartBroker());
  // A broker that keeps no sessions across its restart drops what is published before the
  // service has subscribed again; here the service is back first, as after the walk's restart.
  ASSERT_TRUE(serviceReadsTheGatewayAgain());
  ASSERT_TRUE(waitFor([&] { return chat->isOpenSession(); }, 120s)) << "never opened";
  // The announcement goes with the open; typed after it, the text is published after it, and
  // one client's messages reach the service in the order they were published.
  settle();
  type(QStringLiteral("你好"));
  const std::string typed = Json("你好").dump();
  ASSERT_TRUE(waitFor([&] {
    const auto took = serviceTook();
    return std::find(took.begin(), took.end(), typed) != took.end();
  }));
  ASSERT_TRUE(waitFor([&] { return robotRows() == 2; })) << "no greeting after the restart";
  settle(1500ms);
  shoot("stopped-broker-greeted");
  const auto took = serviceTook();
  const std::vector<std::string> expected = {"chatOnline", typed};
  std::vector<std::string> announcedAndTyped;
  for (const auto& t : took) {
    if (t == "chatOnline" || t == typed) announcedAndTyped.push_back(t);
  }
  EXPECT_EQ(announcedAndTyped, expected);
  EXPECT_EQ(robotRows(), 2u) << "the greeting and the answer to the text, each once";
}

}  // namespace
}  // namespace ovra
