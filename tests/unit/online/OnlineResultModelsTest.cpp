/*
 * Checks how the models of the online requests are built from JSON and what their copies share.
 * The models are lenient about scalar types: a number can fill a text field and a text can fill a
 * numeric one. Where input is unusable the outcome depends on the model: a history skips the
 * entry, a session gives no object. The survey settings differ from the rest, being one object for
 * the whole process that each update changes in place.
 */
#include <gtest/gtest.h>

#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineClientInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineTokenModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraSessionInfoModel.h"
#include "platform/foundation/Json.h"

namespace ovra {
namespace {

using platform::Json;

TEST(OnlineResultModels, TokenModelReadsItsKeys) {
  // The account id is a number in the JSON and text in the model, so 7 becomes "7". The extra key
  // "x" has no field and does not disturb the others.
  auto token = OnlineTokenModel::initWithCoder(Json::parse(
      R"({"accountId":7,"appId":"app1","userId":"u1","accessToken":"t","endpointId":"e1","x":1})"));
  EXPECT_EQ(token->accountId, "7");
  EXPECT_EQ(token->appId, "app1");
  EXPECT_EQ(token->userId, "u1");
  EXPECT_EQ(token->accessToken, "t");
  EXPECT_EQ(token->endpointId, "e1");
}

TEST(OnlineResultModels, HistorySkipsNonObjectsAndKeepsOrder) {
  // Of the five entries, the string, the number and the null are dropped, which leaves "a" and "b"
  // next to each other at index 0 and 1.
  auto records = OnlineChatRecordModel::modelsWithArray(Json::parse(
      R"([{"uniqueId":"a","createTime":1700000000123,"messageType":5,
          "repliedMessage":{"content":"q","senderType":"2"}},
         "junk", 3, null, {"uniqueId":"b","sendStatus":1}])"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->uniqueId, "a");
  EXPECT_EQ(records[0]->createTime, "1700000000123");
  EXPECT_EQ(records[0]->messageType, "5");
  ASSERT_TRUE(records[0]->repliedMessage);
  // The conversion runs the other way in the quoted message: the text "2" becomes the number 2,
  // while the record's own messageType 5 becomes "5".
  EXPECT_EQ(records[0]->repliedMessage->senderType, 2);
  EXPECT_EQ(records[1]->uniqueId, "b");
  EXPECT_EQ(records[1]->sendStatus, "1");
  // An object in place of the array gives an empty list, not a failure.
  EXPECT_TRUE(OnlineChatRecordModel::modelsWithArray(Json::object()).empty());
}

// No model is made when the id is missing, empty or a number, or when the result is not an object.
// The number 5 is refused here although other text fields accept numbers, so the id is tested on
// the JSON value itself or just as strictly.
TEST(OnlineResultModels, SessionNeedsANonEmptyId) {
  EXPECT_FALSE(OvraSessionInfoModel::modelWithResult(Json::parse(R"({"status":1})")));
  EXPECT_FALSE(OvraSessionInfoModel::modelWithResult(Json::parse(R"({"mainUniqueId":""})")));
  EXPECT_FALSE(OvraSessionInfoModel::modelWithResult(Json::parse(R"({"mainUniqueId":5})")));
  EXPECT_FALSE(OvraSessionInfoModel::modelWithResult(Json::parse("[]")));
  auto s = OvraSessionInfoModel::modelWithResult(
      Json::parse(R"({"mainUniqueId":"s1","startTime":"1700000000000","status":2})"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->mainUniqueId, "s1");
  EXPECT_EQ(s->startTime, 1700000000000);
  EXPECT_EQ(s->status, 2);
  // The chat screen stores the record as JSON text and the facade rebuilds it.
  auto back = OvraSessionInfoModel::fields().make(OvraSessionInfoModel::fields().encode(*s));
  EXPECT_EQ(back->mainUniqueId, "s1");
  EXPECT_EQ(back->startTime, 1700000000000);
}

TEST(OnlineResultModels, SurveySettingsAreOneSharedObject) {
  // The pointer is taken before the first update, so the checks below also show that an update
  // reaches holders of an older pointer. The settings outlive this test, as nothing here resets
  // them.
  auto shared = OvraGetInvestigationInfoModel::shareInvestigationInfoModel();
  OvraGetInvestigationInfoModel::updateWithResult(Json::parse(
      R"({"remark":"first","uniqueId":"u1","options":[{"star":5,"starDesc":"很好","label":["快","准"]},
          {"star":1,"label":"not an array"}],"join":{"a":1}})"));
  EXPECT_EQ(shared->remark, "first");
  // The second option has a text where its label array should be, and it still counts as an
  // option.
  ASSERT_EQ(shared->options.size(), 2u);
  EXPECT_EQ(shared->options[0]->star, 5);
  EXPECT_EQ(shared->options[0]->label, (std::vector<std::string>{"快", "准"}));

  auto after = OvraGetInvestigationInfoModel::updateWithResult(
      Json::parse(R"({"uniqueId":"u2","cno":null})"));
  EXPECT_EQ(after.get(), shared.get());
  EXPECT_EQ(shared->remark, "first");  // missing key keeps the earlier value
  EXPECT_EQ(shared->uniqueId, "u2");
  // Copying hands back the same object, so a caller cannot use a copy to keep the settings as they
  // were before an update.
  EXPECT_EQ(shared->copy().get(), shared.get());
  EXPECT_EQ(OvraGetInvestigationInfoModel::shareInvestigationInfoModel().get(), shared.get());
}

TEST(OnlineResultModels, ClientInfoAndCopies) {
  auto info = OnlineClientInfoModel::initWithCoder(
      Json::parse(R"({"avatar":"https://a/1.png","nickName":"小王"})"));
  // The copy is cast back to the model class before its fields are read. Here it must be a
  // separate object with equal fields, unlike the survey settings.
  auto copy = std::dynamic_pointer_cast<OnlineClientInfoModel>(info->copy());
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), info.get());
  EXPECT_EQ(copy->nickName, "小王");
  EXPECT_EQ(copy->avatar, "https://a/1.png");
}

}  // namespace
}  // namespace ovra
