// Rows for the layout tests and pictures: factory arguments for each row kind, the look-and-
// feel switches set for a test and restored after, and the sizes the layout measures with.
#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QSizeF>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::test {

// Builds the inputs that row tests share and turns them into laid-out frames. A test usually makes
// content with one of the builders, wraps it with rowArgs and passes the result to row, which goes
// through NoxMessageHelper's own factory. Expected sizes come from KitTextEngine through measured,
// so they follow the font and screen in use instead of being fixed numbers. The display switches
// live in a shared object, so a test changes them through a ScopedSwitches that must outlive the
// rows' layout.
inline QFont regular(double size) {
  return platform::FontAliases::shared().font("PingFangSC-Regular", size);
}
inline double screenWidth() { return platform::ScreenProfile::main().size().width(); }
// The screen width less 140: 235 on a screen 375 wide.
inline double textWidth() { return screenWidth() - 140; }
inline QSizeF measured(const std::string& text, double width, const QFont& font) {
  return KitTextEngine::sizeWithMaxWidth(text, width, font);
}

// Waits (bounded, to catch a hang only) until every still read has answered on ui's queue.
inline void waitForStills(UiTestDriver& ui) {
  // Each round first lets the pool finish its work, then drains ui so that the answers are
  // delivered; neither step alone brings the count to zero. A timed-out wait is ignored here
  // because the check after the loop reports reads still in flight.
  for (int round = 0; round < 200 && KoxRowStillReader::readsInFlight() > 0; ++round) {
    (void)platform::WorkerPool::shared().waitIdle(std::chrono::seconds(10));
    ui.drain();
  }
  // An EXPECT, so the calling test carries on after a failure here.
  EXPECT_EQ(KoxRowStillReader::readsInFlight(), 0u);
}

// The four avatar and name switches, restored on destruction.
struct Switches {
  // The order of these fields matters: ScopedSwitches fills saved_ by position, and since all four
  // are bools, a reordering would compile and restore the wrong switches.
  bool visitorPortrait = true;
  bool visitorName = false;
  bool robotPortrait = true;
  bool robotName = true;
};

// Saves the current switches before applying the new ones, so nested scopes unwind correctly in
// reverse order. Copying is disabled because a copy's destructor would write the saved values back
// a second time, possibly over a newer setting.
class ScopedSwitches {
 public:
  explicit ScopedSwitches(const Switches& s) {
    auto info = OvraKitCustomInfo::shareCustomInfo();
    saved_ = {info->Chat_visitor_portrait_enable, info->Chat_visitorName_enable,
              info->Chat_ovraRobot_portrait_enable, info->Chat_ovraRobotName_enable};
    apply(s);
  }
  ~ScopedSwitches() { apply(saved_); }
  ScopedSwitches(const ScopedSwitches&) = delete;
  ScopedSwitches& operator=(const ScopedSwitches&) = delete;

 private:
  // Writes all four switches, so a field the caller leaves alone gets its Switches default, not
  // its current value: Switches{} turns the visitor name off even if it was on.
  static void apply(const Switches& s) {
    auto info = OvraKitCustomInfo::shareCustomInfo();
    info->Chat_visitor_portrait_enable = s.visitorPortrait;
    info->Chat_visitorName_enable = s.visitorName;
    info->Chat_ovraRobot_portrait_enable = s.robotPortrait;
    info->Chat_ovraRobotName_enable = s.robotName;
  }
  Switches saved_;
};

// The content must hold the C++ type that the row kind reads, such as a std::string for a text row
// or a vector of messages for a robot answer. isSender also swaps the two ends. Every call gives
// the same msgId, so a test that needs distinct messages must set its own.
inline NoxMessageHelper::FrameArgs rowArgs(std::string_view type, platform::Any content,
                                           bool isSender) {
  NoxMessageHelper::FrameArgs a;
  a.type = std::string(type);
  a.content = std::move(content);
  a.isSender = isSender;
  a.from = isSender ? "visitor-1" : "agent-7";
  a.to = isSender ? "agent-7" : "visitor-1";
  a.msgId = "0A1B2C3D-0000-4000-8000-000000000001";
  return a;
}

inline std::shared_ptr<KoxMessageFrame> row(const NoxMessageHelper::FrameArgs& a) {
  return NoxMessageHelper::createMessageFrame(a);
}

inline std::shared_ptr<OvraMessageTextTagModel> tagModel(const std::string& text,
                                                         std::vector<std::string> tags) {
  platform::Json data = platform::Json::array();
  // Each tag is dumped to text first, so data is an array of strings that contain JSON, not an
  // array of objects.
  for (auto& t : tags) data.push_back(platform::Json{{"text", t}, {"bgColor", ""}}.dump());
  return OvraMessageTextTagModel::modelWithContent(platform::Json{{"text", text}, {"data", data}});
}

// Content that yields no answers gives an empty vector instead of a failure, so check the size
// before indexing.
inline std::vector<std::shared_ptr<CombinationMessage>> robotAnswer(const platform::Json& list) {
  return CombinationMessage::answersWithContent(list, std::nullopt)
      .value_or(std::vector<std::shared_ptr<CombinationMessage>>{});
}

// Returns the settings as JSON text. With stars = 2 the star list holds stars 1 and 2, and with
// options set the single option carries two entries, each with the same tags. Without options the
// tags are ignored, and zero stars leave both lists empty.
inline std::string surveySettings(int stars, bool options, std::vector<std::string> tags = {}) {
  platform::Json starList = platform::Json::array();
  for (int i = 1; i <= stars; ++i) starList.push_back({{"desc", "s"}, {"star", i}});
  platform::Json optionStars = platform::Json::array();
  for (int i = 1; i <= stars; ++i) optionStars.push_back({{"tabBar", tags}});
  platform::Json investigation = {{"welcome", "感谢您的咨询，请对本次服务进行评价"},
                                  {"star", starList}};
  if (options) {
    // The extra brace pair makes options an array holding one object.
    investigation["content"] = {{"options", {{{"name", "o"}, {"star", optionStars}}}}};
  }
  return platform::Json{{"investigation", investigation}}.dump();
}

}  // namespace ovra::test
