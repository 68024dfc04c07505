// The client's, the customer-service manager's and the senders' public entry points run on the
// main queue only: in test builds a call from another thread aborts, naming the entry point,
// before it touches any state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/foundation/ManualMainQueue.h"

namespace ovra {
namespace {

#if defined(OVRA_MAIN_QUEUE_CHECKS) && OVRA_MAIN_QUEUE_CHECKS

void callFromWorker(const std::function<void()>& call) {
  std::thread worker(call);
  worker.join();
}

TEST(MainQueueOnlyTest, EntryPointsCalledFromAnotherThreadAbortNamingThemselves) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string entryPoint;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"getUserInfo", [] { KoxClient::sharedKoxClient().getUserInfo("u1", nullptr, nullptr); }},
      {"disconnect",
       [] { KoxClient::sharedKoxClient().disconnect(std::nullopt, nullptr, nullptr); }},
      {"getAppSettings",
       [] { OnlineRequestManager::sharedCustomerManager().getAppSettings(nullptr, nullptr); }},
      {"chatOnlineEventWithSuccess",
       [] {
         OnlineEventSendManager::sharedOnlineEventSendManager().chatOnlineEventWithSuccess(nullptr,
                                                                                           nullptr);
       }},
      {"sendTextMessageWithMessageStr",
       [] {
         OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
             "hello", nullptr, nullptr);
       }},
  };
  platform::ManualMainQueue queue;
  platform::ScopedMainQueue installed(queue);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entryPoint);
    EXPECT_DEATH(callFromWorker(c.call),
                 "main queue check: " + c.entryPoint + " called off the main queue's thread");
  }
}

TEST(MainQueueOnlyTest, TheCheckPassesOnTheMainQueuesThread) {
  platform::ManualMainQueue queue;
  platform::ScopedMainQueue installed(queue);
  platform::checkMainQueue("here");
  bool ranOnWorker = false;
  std::thread worker([&] {
    // The worker becomes the queue's thread: the check follows the queue, not the process.
    queue.bindToCurrentThread();
    platform::checkMainQueue("worker-bound");
    ranOnWorker = true;
  });
  worker.join();
  EXPECT_TRUE(ranOnWorker);
}

#endif

}  // namespace
}  // namespace ovra
