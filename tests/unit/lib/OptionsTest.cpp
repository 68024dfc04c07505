/*
 * Checks the defaults and conversions of the option objects and of two models built from Json. The
 * first test depends on process-wide state, the environment and HostConfig, so it clears both
 * before reading defaults and resets the settings afterwards. The others build values from
 * literals and read the fields back, including fallbacks for absent arguments, joined member lists
 * and keys with two accepted names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/Group/KoxCreateGroupOption.h"
#include "OvraClientLib/Src/Group/KoxInviteUserToGroupOption.h"
#include "OvraClientLib/Src/Init/KoxConnectOption.h"
#include "OvraClientLib/Src/Init/KoxInitOption.h"
#include "OvraClientLib/Src/Init/OvraDisConnectOption.h"
#include "OvraClientLib/Src/Message/KoxMessageRevokeOption.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/User/KoxOssTokenModel.h"
#include "platform/foundation/HostConfig.h"

namespace ovra {
namespace {

using platform::Json;

// Unsets an environment variable for a scope and puts it back afterwards.
class ScopedUnsetEnv {
 public:
  // The pointer is kept, not the text, so the name must outlive this object, as a static constant
  // does.
  explicit ScopedUnsetEnv(const char* name) : name_(name) {
    // The value is copied before unsetenv, which may invalidate the pointer getenv returned.
    if (const char* value = std::getenv(name)) saved_ = value;
    ::unsetenv(name);
  }
  ~ScopedUnsetEnv() {
    // An empty saved_ means the variable did not exist, which is different from existing with an
    // empty value, so nothing is set then.
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
  }
  // A copy would restore the variable a second time, possibly while the first object still needs
  // it unset.
  ScopedUnsetEnv(const ScopedUnsetEnv&) = delete;
  ScopedUnsetEnv& operator=(const ScopedUnsetEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(OptionsTest, InitAndDisconnectDefaults) {
  // The environment wins over settings: a developer's own OVRA_API_URL must not change it.
  ScopedUnsetEnv noApiUrl(KoxInitOption::kApiUrlSetting);
  // Drops settings left by other tests, so that the built-in address below is what shows.
  platform::HostConfig::resetForTesting();
  const auto def = KoxInitOption::defaultOption();
  EXPECT_FALSE(def.debug);
  EXPECT_FALSE(def.isApiVersion2);
  EXPECT_EQ(def.apiUrl, "http://127.0.0.1:8081/api/sdk/v1");
  platform::HostConfig::setSetting(KoxInitOption::kApiUrlSetting, "http://svc:8081/api/sdk/v1");
  // The setting is looked up when defaultOption() is called, so a new call sees the change while
  // def keeps the old address.
  EXPECT_EQ(KoxInitOption::defaultOption().apiUrl, "http://svc:8081/api/sdk/v1");
  // A failed EXPECT does not end the test, so this reset is still reached and the setting does not
  // leak.
  platform::HostConfig::resetForTesting();
  EXPECT_FALSE(OvraDisConnectOption::defaultOption().isReceivePush);
  EXPECT_TRUE(OvraDisConnectOption(true).isReceivePush);
}

TEST(OptionsTest, ConnectOptionInitialisers) {
  // A user type of 0 is replaced by 1, while 2 below is kept. Absent strings become empty ones.
  KoxConnectOption full(std::nullopt, "u", "t", 0, false, std::nullopt);
  EXPECT_EQ(full.appId, "");
  EXPECT_EQ(full.userId, "u");
  EXPECT_EQ(full.accessToken, "t");
  EXPECT_EQ(full.userType, 1);
  EXPECT_FALSE(full.kickout);
  EXPECT_EQ(full.status, "");
  KoxConnectOption typed("a", "u", "t", 2, true, "s");
  EXPECT_EQ(typed.userType, 2);
  EXPECT_EQ(typed.status, "s");
  KoxConnectOption shortForm("a", "u", "t");
  EXPECT_EQ(shortForm.userType, 1);
  // The three-argument form kicks out by default; the long form takes the caller's choice.
  EXPECT_TRUE(shortForm.kickout);
  EXPECT_EQ(shortForm.status, "");
}

TEST(OptionsTest, GroupMemberListsJoinWithComma) {
  struct Case {
    std::vector<std::string> members;
    std::string list;
  };
  // Commas stand between members and not after the last: one member gives no comma and an empty
  // list gives an empty string.
  const Case cases[] = {{{"u1", "u2", "u3"}, "u1,u2,u3"}, {{"u1"}, "u1"}, {{}, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(KoxCreateGroupOption("g", c.members, "d").memberList, c.list);
  }
  KoxInviteUserToGroupOption invite("g-1", {"a", "b"});
  EXPECT_EQ(invite.memberList, "a,b");
  EXPECT_EQ(invite.type, "");
  EXPECT_EQ(invite.desCription, "");
}

TEST(OptionsTest, SendOptionsHoldTheirParts) {
  auto message = std::make_shared<OvraMessage>("u", "", "text", "s", "r", nullptr, 1, 0, 0);
  KoxMessageSendOption send("r", message);
  EXPECT_EQ(send.pushOption, nullptr);
  // This compares shared pointers, so the option must hold the same message object, not an equal
  // copy.
  EXPECT_EQ(send.content, message);
  KoxMessageRevokeOption revoke("r", message, "m1");
  EXPECT_EQ(revoke.msgId, "m1");
  EXPECT_EQ(revoke.targetId, "r");
  EXPECT_EQ(revoke.pushOption, nullptr);
}

TEST(OptionsTest, ContactDetailReadsMappedReplyKeys) {
  auto a = KoxContactDetail::fromJson(Json{{"id", 7},
                                           {"name", "Ann"},
                                           {"auth", 1},
                                           {"avatar", "http://a/p.png"},
                                           {"description", "desc"},
                                           {"userId", "u7"}});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->keyId, 7);
  EXPECT_EQ(a->userAlias, "Ann");
  EXPECT_EQ(a->userAuth, 1);
  EXPECT_EQ(a->portraitUri, "http://a/p.png");
  EXPECT_EQ(a->desCription, "desc");
  EXPECT_EQ(a->userId, "u7");
  // The model's own field names are accepted as well as the reply's.
  auto b = KoxContactDetail::fromJson(Json{{"keyId", 8}, {"desCription", "other"}});
  EXPECT_EQ(b->keyId, 8);
  EXPECT_EQ(b->desCription, "other");
  // When both names are present, the reply's key wins: keyId is 1 from "id", not 2.
  auto both = KoxContactDetail::fromJson(
      Json{{"id", 1}, {"keyId", 2}, {"description", "first"}, {"desCription", "second"}});
  EXPECT_EQ(both->keyId, 1);
  EXPECT_EQ(both->desCription, "first");
  // Json that is not an object gives a null pointer, so callers must check before reading fields.
  EXPECT_EQ(KoxContactDetail::fromJson(Json::array()), nullptr);
}

TEST(OptionsTest, BaseModelSubclassesCodeAndDeepCopyNestedModels) {
  auto token =
      KoxOssTokenModel::initWithCoder(Json{{"bucketName", "b"}, {"extra", {{"fileSize", 12}}}});
  ASSERT_NE(token->extra, nullptr);
  EXPECT_EQ(token->extra->fileSize, 12);
  // copy() returns a base pointer; the cast also proves that the concrete class survived.
  auto twin = std::dynamic_pointer_cast<KoxOssTokenModel>(token->copy());
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->bucketName, "b");
  // The nested model must be a separate object, otherwise a change made through one token would
  // show in the other.
  EXPECT_NE(twin->extra, token->extra);
  EXPECT_EQ(twin->encodeWithCoder(), token->encodeWithCoder());
}

}  // namespace
}  // namespace ovra
