// The survey settings family, the survey state, the emoji record.
#include <gtest/gtest.h>

#include "OvraClientKit/Chat/Model/OvraSatisfactionModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionStatusModel.h"
#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "platform/foundation/FieldTable.h"

namespace ovra {
namespace {

using platform::Json;

// Value types are mixed on purpose of the test: numbers arrive as text, flags as 1, true or "YES",
// and one star is a number while the other is text.
const char kSurvey[] = R"({
  "closeMessage": "会话已结束", "noStatusTransfer": "1",
  "appSettings": {"a": 1}, "visitorTimeout": {"minutes": 5},
  "investigation": {
    "id": 9021, "enabled": 1, "appEnabled": true, "welcome": "请评价本次服务",
    "satisfactionRate": {"x": 1}, "remark": "0", "starType": 2,
    "star": [{"desc": "很差", "star": 1}, {"desc": "很好", "star": "5", "isSelect": "YES"}],
    "content": {"options": [{"name": "态度", "star": [{"tabBar": ["慢", "冷淡"]}, {"tabBar": []}]}],
                "star": [1, 2], "text": ["a"]}
  }
})";

// Decodes the whole nested family in one go. Loose values are converted to the type of the member:
// the text "1" becomes 1, true becomes 1, and "5" becomes 5.
TEST(KitModels, SurveySettingsMapNestedListsAndReadIdIntoRenameId) {
  const auto settings = OvraSatisfactionModel::initWithCoderText(kSurvey);
  EXPECT_EQ(settings->closeMessage, "会话已结束");
  EXPECT_EQ(settings->noStatusTransfer, 1);
  EXPECT_EQ(settings->visitorTimeout, Json::parse(R"({"minutes": 5})"));
  const auto& survey = settings->investigation;
  // The nested pointers are asserted before use, since a member that could not be decoded is null.
  ASSERT_TRUE(survey);
  EXPECT_EQ(survey->rename_id, 9021);
  EXPECT_EQ(survey->appEnabled, 1);
  EXPECT_EQ(survey->welcome, "请评价本次服务");
  ASSERT_EQ(survey->star.size(), 2u);
  EXPECT_EQ(survey->star[1]->desc, "很好");
  EXPECT_EQ(survey->star[1]->star, 5);
  EXPECT_TRUE(survey->star[1]->isSelect);
  // The first star has no isSelect entry, and a missing flag reads as false.
  EXPECT_FALSE(survey->star[0]->isSelect);
  ASSERT_TRUE(survey->content);
  ASSERT_EQ(survey->content->options.size(), 1u);
  const auto& option = survey->content->options[0];
  EXPECT_EQ(option->name, "态度");
  ASSERT_EQ(option->star.size(), 2u);
  EXPECT_EQ(option->star[0]->tabBar, (std::vector<std::string>{"慢", "冷淡"}));
  // This list has no model type of its own and is kept as plain JSON, unlike the star list one
  // level up.
  EXPECT_EQ(survey->content->star, Json::parse("[1, 2]"));

  // The table has no "id" member of its own, and coding writes "id" back.
  EXPECT_EQ(survey->encodeWithCoder().value("id", 0), 9021);
  EXPECT_EQ(OvraSatisfactionInvestigationModel::fields().find("rename_id"), nullptr);
  // A copy is deep: changing it leaves the settings it came from.
  auto copy = std::static_pointer_cast<OvraSatisfactionModel>(settings->copy());
  copy->investigation->star[0]->desc = "changed";
  EXPECT_EQ(settings->investigation->star[0]->desc, "很差");
}

TEST(KitModels, SurveyContentThatIsNotJsonGivesEmptySettings) {
  // Empty text, broken text and a list are no settings object. The last one is valid, but text
  // stands where the investigation object belongs, so that member stays null.
  for (const char* content : {"", "not json", "[1,2]", "{\"investigation\": \"x\"}"}) {
    const auto settings = OvraSatisfactionModel::initWithCoderText(content);
    EXPECT_FALSE(settings->investigation) << content;
    EXPECT_TRUE(settings->closeMessage.empty()) << content;
  }
}

TEST(KitModels, SurveyStateReadsTextOrDictionaryAndDefaultsToTheForm) {
  using State = OvraSatisfactionStatusModel::SurveyState;
  struct Case {
    Json extra;
    State state;
    std::string uniqueId;
  };
  // Rows with a bare literal hold a JSON string whose content is parsed, and rows using
  // Json::parse hold a dictionary already. "1" or 1 means evaluated and "-1" submitted; "0", a
  // missing entry, broken text, null and a list all lead to the form.
  const Case cases[] = {
      {R"({"alreadyInvestigation": "1", "uniqueId": "u1"})", State::Evaluated, "u1"},
      {Json::parse(R"({"alreadyInvestigation": "-1", "uniqueId": "u2"})"), State::Submitted, "u2"},
      {Json::parse(R"({"alreadyInvestigation": 1})"), State::Evaluated, ""},
      {Json::parse(R"({"uniqueId": "u3"})"), State::Form, "u3"},
      {R"({"alreadyInvestigation": "0"})", State::Form, ""},
      {"not json", State::Form, ""},
      {Json(), State::Form, ""},
      {Json::array(), State::Form, ""},
  };
  for (const auto& c : cases) {
    const auto status = OvraSatisfactionStatusModel::fromExtra(c.extra);
    EXPECT_EQ(status->surveyState(), c.state) << c.extra.dump();
    EXPECT_EQ(status->uniqueId, c.uniqueId) << c.extra.dump();
  }
}

TEST(KitModels, EmojiRecordsAreEqualByNameOrElseByCode) {
  struct Case {
    YodEmotion a, b;
    bool equal;
  };
  // The columns are name, id, code and type. Row one matches by name although the rest differs,
  // and row two by code although the names differ. Row three shares only id and type, which is not
  // enough. Row four shows that empty names and empty codes do not match each other.
  const Case cases[] = {
      {{"[微笑]", "1", "1F642", "png"}, {"[微笑]", "2", "1F600", "gif"}, true},
      {{"[微笑]", "1", "1F642", "png"}, {"[笑]", "1", "1F642", "png"}, true},
      {{"[微笑]", "1", "1F642", "png"}, {"[笑]", "1", "1F600", "png"}, false},
      {{"", "1", "", "png"}, {"", "1", "", "png"}, false},
      {{"", "", "1F642", ""}, {"", "", "1F642", ""}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.a.face_name << " / " << c.b.face_name;
    // Both directions are checked, because equality has to be symmetric.
    EXPECT_EQ(c.b.isEqual(c.a), c.equal) << c.b.face_name << " / " << c.a.face_name;
  }
}

TEST(KitModels, EmojiRecordsMapTheirFourFieldsAndIgnoreOthers) {
  YodEmotion e;
  ASSERT_TRUE(YodEmotion::fields().decode(
      e, Json::parse(R"({"face_name": "[OK]", "face_id": 29, "code": "1F44C", "other": 1})")));
  EXPECT_EQ(e.face_name, "[OK]");
  // The number 29 is converted to text because the member is a string.
  EXPECT_EQ(e.face_id, "29");
  EXPECT_EQ(e.code, "1F44C");
  // A field absent from the input keeps its empty default, and the unknown key does not make
  // decoding fail.
  EXPECT_EQ(e.type, "");
}

}  // namespace
}  // namespace ovra
