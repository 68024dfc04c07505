/*
 * Checks what starting the customer-service client leaves behind in the stored settings, and how
 * option objects treat their extra parameters. Start-up values are read back through the settings
 * store, and the secret is also searched for in the raw defaults file. The upload limit is
 * followed from its default to the value of a scripted app-settings reply. The environment name is
 * static state, so the order of the constructions in that test matters.
 */
#include <gtest/gtest.h>

#include "OnlineRequestsTestEnv.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraConnectOption.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraInitOption.h"
#include "OvraClientLib/Src/KoxClient.h"

namespace ovra::testing {
namespace {

using platform::Json;
using OnlineStartUpTest = OnlineRequestsTest;

TEST_F(OnlineStartUpTest, StartUpPersistsCredentialsAndSecretStaysOutOfDefaults) {
  OnlineInitOption::shareOnlineInitOption().initWithOptionIsDebug(
      false, "https://api.example.com", "https://cs2.example.com", "sec-XYZ", "acc2", "ent2");
  EXPECT_EQ(save().getOnlineUrl(), "https://cs2.example.com");
  EXPECT_EQ(save().getEnterpriseId(), "ent2");
  EXPECT_EQ(save().getAccessId(), "acc2");
  EXPECT_EQ(save().getAccessSecret(), "sec-XYZ");
  EXPECT_EQ(readFile(defaultsFile()).find("sec-XYZ"), std::string::npos);
  // Start-up just stores values; no request is sent.
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(OnlineStartUpTest, FileSizeFollowsStoredAppSettings) {
  OnlineInitOption::shareOnlineInitOption().initWithOptionIsDebug(false, "https://a", "https://c",
                                                                  "s", "a", "e");
  // The limit is divided by 1000 and then by 1024, so 52428800 reads as 51.2 and, after the reply,
  // 10485760 reads as 10.24.
  EXPECT_DOUBLE_EQ(KoxClient::sharedKoxClient().fileSize(), 52428800 / 1000.0 / 1024.0);
  reply(200, R"({"status":200,"message":"OK","result":{"appSettings":{"fileSize":10485760}}})");
  manager().getAppSettings({}, {});
  // Posted work runs when the manual queue is drained, so this comes before the second read.
  queue.drain();
  EXPECT_DOUBLE_EQ(KoxClient::sharedKoxClient().fileSize(), 10485760 / 1000.0 / 1024.0);
}

TEST_F(OnlineStartUpTest, OptionsDefaultsAndEnvironmentName) {
  // A known starting name shows that null parameters and a non-string value leave it alone, rather
  // than clearing it.
  KoxLibUtils::setEnvConfig("before");
  OvraInitOption none(true, "a", "o", "i", "s", "e", nullptr);
  EXPECT_TRUE(none.advanceParams.is_object());
  EXPECT_EQ(KoxLibUtils::getEnvConfig(), "before");
  OvraInitOption number(true, "a", "o", "i", "s", "e", Json{{"configENVString", 3}});
  EXPECT_EQ(KoxLibUtils::getEnvConfig(), "before");
  OvraInitOption text(true, "a", "o", "i", "s", "e", Json{{"configENVString", "KTTestEnv"}});
  EXPECT_EQ(KoxLibUtils::getEnvConfig(), "KTTestEnv");
  // An object without the key keeps the name set by the previous construction.
  OvraInitOption later(true, "a", "o", "i", "s", "e", Json::object());
  EXPECT_EQ(KoxLibUtils::getEnvConfig(), "KTTestEnv");
  // The name outlives this test, so it is cleared for the ones that follow.
  KoxLibUtils::setEnvConfig("");

  OvraConnectOption connect("v", "n", "h", "m", nullptr);
  EXPECT_TRUE(connect.advanceParams.is_object());
  EXPECT_TRUE(connect.advanceParams.empty());
}

}  // namespace
}  // namespace ovra::testing
