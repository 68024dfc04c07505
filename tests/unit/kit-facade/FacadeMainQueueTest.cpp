// The kit's public entry points run on the main queue only, as the library's do: in test
// builds a call from another thread aborts, naming the entry point, before it touches any
// state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/Src/OvraSendMultiMedia.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraConnectOption.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraInitOption.h"
#include "OvraClientLib/Src/Init/KoxInitOption.h"
#include "platform/foundation/ManualMainQueue.h"

namespace ovra {
namespace {

#if defined(OVRA_MAIN_QUEUE_CHECKS) && OVRA_MAIN_QUEUE_CHECKS

void callFromWorker(const std::function<void()>& call) {
  std::thread worker(call);
  worker.join();
}

TEST(FacadeMainQueueTest, EntryPointsCalledFromAnotherThreadAbortNamingThemselves) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string entryPoint;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"initSDK", [] { OvraClientKit::sharedOvraKit().initSDK(OvraInitOption()); }},
      {"initWithOption", [] { OvraClientKit::sharedOvraKit().initWithOption(KoxInitOption()); }},
      {"connect",
       [] {
         OvraClientKit::sharedOvraKit().connect(OvraConnectOption(), nullptr, nullptr, nullptr);
       }},
      {"disconnect",
       [] { OvraClientKit::sharedOvraKit().disconnect(std::nullopt, nullptr, nullptr); }},
      {"setDeviceTokenData", [] { OvraClientKit::sharedOvraKit().setDeviceTokenData("t"); }},
      {"getUnreadMessage",
       [] { OvraClientKit::sharedOvraKit().getUnreadMessage(nullptr, nullptr); }},
      {"totalUnreadCount", [] { (void)OvraClientKit::sharedOvraKit().totalUnreadCount(); }},
      {"genFileUrlWithFileId",
       [] { (void)OvraClientKit::sharedOvraKit().genFileUrlWithFileId("f"); }},
      {"KoxSendImageWithPath",
       [] {
         OvraSendMultiMedia::KoxSendImageWithPath("/tmp/none.png", "s", "r", nullptr, nullptr,
                                                  nullptr);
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

#endif

}  // namespace
}  // namespace ovra
