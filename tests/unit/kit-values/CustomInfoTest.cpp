/*
 * Loads the kit's customization settings from customInfo.plist in OvraClient.bundle, under the
 * folder named by OVRA_RESOURCE_DIR, and checks how raw entries become colours, radii, switches
 * and text. The settings live in one object shared by the process, so a test that wants a
 * different list puts the file in place, points the variable at it and resets the shared object
 * before the next shareCustomInfo call. CustomInfoFixture bundles those steps for the tests that
 * read a single fixture. The colour conversion is a static function and is tested without a
 * bundle.
 */
#include "OvraClientKit/Src/OvraKitCustomInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/PropertyList.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Reads one fixture list as the bundle's customInfo.
class CustomInfoFixture {
 public:
  // The members are built before this body runs, so the variable already names the temp folder
  // when the list is copied in. The reset comes last, and the first info() call then loads this
  // fixture instead of settings cached by an earlier test.
  explicit CustomInfoFixture(const char* fixture) {
    const fs::path bundle = dir_.path() / "OvraClient.bundle";
    fs::create_directories(bundle);
    fs::copy_file(fs::path(OVRA_KIT_FIXTURES) / "customInfo" / fixture,
                  bundle / "customInfo.plist");
    OvraKitCustomInfo::resetForTesting();
  }
  // This body runs before the members are destroyed. The cached fixture values are dropped first,
  // then the variable gets its old value back, then the folder goes.
  ~CustomInfoFixture() { OvraKitCustomInfo::resetForTesting(); }
  std::shared_ptr<OvraKitCustomInfo> info() const { return OvraKitCustomInfo::shareCustomInfo(); }

 private:
  platform::testing::TempDir dir_;
  // Must stay below dir_, because members are initialised in declaration order and this one reads
  // dir_.path().
  test::ScopedEnv resources_{"OVRA_RESOURCE_DIR", dir_.path().string()};
};

// A bubble colour takes its opacity from a second entry. Without that entry the hex part is still
// read, but alpha becomes 0 and not 255.
TEST(OvraKitCustomInfo, AColourWithoutItsCompanionIsTransparent) {
  CustomInfoFixture f("missing-companion.plist");
  EXPECT_EQ(f.info()->senderBubble_backGround, QColor(0x3C, 0x8C, 0xFF, 0));
  // QColor stores channels as 16-bit integers, so 0.5 does not come back exactly and needs a
  // tolerance.
  EXPECT_NEAR(f.info()->receiveBubble_backGround->alphaF(), 0.5, 0.001);
  // rgb() reports full opacity whatever the alpha is, so this compares red, green and blue alone.
  EXPECT_EQ(f.info()->receiveBubble_backGround->rgb(), QColor(Qt::white).rgb());
  EXPECT_TRUE(f.info()->ChatBox_voiceButton_enable);
}

TEST(OvraKitCustomInfo, BlanksAroundHexDigitsAreIgnoredAndTextColoursAreOpaque) {
  CustomInfoFixture f("padded-white.plist");
  EXPECT_EQ(f.info()->receiveText_Color, QColor(Qt::white));
  // The three-argument QColor has alpha 255, so equality also proves that the text colour is
  // opaque.
  EXPECT_EQ(f.info()->senderText_Color, QColor(0x00, 0xAA, 0x10));
}

// An unusable colour is an empty optional, which a reader can tell apart from a real black or a
// transparent colour.
TEST(OvraKitCustomInfo, ShortOrNonHexColoursStayUnsetForTheReadersDefault) {
  CustomInfoFixture f("short-hex.plist");
  EXPECT_FALSE(f.info()->receiveText_Color);  // "FFF"
  EXPECT_FALSE(f.info()->senderText_Color);   // "GG0000"
  EXPECT_FALSE(f.info()->chat_backGround);    // "#FFFFFF"
  EXPECT_FALSE(f.info()->Toast_textColor);    // a number
  EXPECT_FALSE(f.info()->ChatBox_lineColor);  // missing
}

TEST(OvraKitCustomInfo, MissingSwitchesAreOffAndValuesReadLoosely) {
  CustomInfoFixture f("missing-switch.plist");
  EXPECT_FALSE(f.info()->ChatBox_voiceButton_enable);
  EXPECT_FALSE(f.info()->Chat_visitor_portrait_enable);
  EXPECT_TRUE(f.info()->Chat_ovraRobotName_show);  // "YES"
  EXPECT_EQ(f.info()->senderBubble_cornerRadius, 12.5);
  EXPECT_EQ(f.info()->portrait_cornerRadius, 0);
  EXPECT_EQ(f.info()->ChatBox_textview_placeholder, "");
}

TEST(OvraKitCustomInfo, TheGeneratedListSetsEverySetting) {
  OvraKitCustomInfo::resetForTesting();  // the generated bundle, whatever ran before
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  // Member pointers let one loop cover the colours. A new colour setting has to be added here and
  // to the key count below.
  const std::optional<QColor> OvraKitCustomInfo::*colours[] = {
      &OvraKitCustomInfo::receiveBubble_backGround,
      &OvraKitCustomInfo::receiveText_Color,
      &OvraKitCustomInfo::senderBubble_backGround,
      &OvraKitCustomInfo::senderText_Color,
      &OvraKitCustomInfo::chat_backGround,
      &OvraKitCustomInfo::quickEntryItem_backgroundColor,
      &OvraKitCustomInfo::quickEntryBottom_backgroundColor,
      &OvraKitCustomInfo::Chat_time_textColor,
      &OvraKitCustomInfo::imagePicker_barItemTextColor,
      &OvraKitCustomInfo::imagePicker_naviBgColor,
      &OvraKitCustomInfo::ChatBox_backGroundColor,
      &OvraKitCustomInfo::ChatBox_lineColor,
      &OvraKitCustomInfo::Toast_backGroundColor,
      &OvraKitCustomInfo::Toast_textColor,
      &OvraKitCustomInfo::VoiceButton_textColor,
      &OvraKitCustomInfo::VoiceButton_highlight_textColor};
  for (auto member : colours) {
    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE((*info).*member);
    // Alpha 0 is what a missing companion entry produces, so this catches a colour listed without
    // one.
    EXPECT_GT(((*info).*member)->alphaF(), 0) << ((*info).*member)->name().toStdString();
  }
  EXPECT_GT(info->receiveBubble_cornerRadius, 0);
  EXPECT_GT(info->senderBubble_cornerRadius, 0);
  EXPECT_GT(info->portrait_cornerRadius, 0);
  EXPECT_GT(info->quickEntryItem_cornerRadius, 0);
  EXPECT_FALSE(info->ChatBox_textview_placeholder.empty());

  // Every key of the list, every companion included, is one the settings read: the switches
  // are set in the file (true or false), not left to their default.
  const auto list = platform::readPropertyList(fs::path(std::getenv("OVRA_RESOURCE_DIR")) /
                                               "OvraClient.bundle" / "customInfo.plist");
  ASSERT_TRUE(list);
  // The 28 settings are 16 colours, 4 corner radii, 1 placeholder and 7 switches; the other 10
  // entries are companions.
  EXPECT_EQ(list->size(), 28u + 10u);
  for (const char* key :
       {"ChatBox_voiceButton_enable", "Chat_ovraRobotName_show", "Chat_visitorName_show",
        "Chat_ovraRobotName_enable", "Chat_visitorName_enable", "Chat_ovraRobot_portrait_enable",
        "Chat_visitor_portrait_enable"}) {
    // contains() is tested first so that an absent key is reported as a failure and is not looked
    // up.
    EXPECT_TRUE(list->contains(key) && (*list)[key].is_boolean()) << key;
  }
}

TEST(OvraKitCustomInfo, OneObjectReadOnceAndCopiesAreIt) {
  platform::testing::TempDir dir;
  test::ScopedEnv resources("OVRA_RESOURCE_DIR", dir.path().string());
  fs::create_directories(dir.path() / "OvraClient.bundle");
  fs::copy_file(fs::path(OVRA_KIT_FIXTURES) / "customInfo" / "padded-white.plist",
                dir.path() / "OvraClient.bundle" / "customInfo.plist");
  OvraKitCustomInfo::resetForTesting();  // as a process's first use reads it
  const auto first = OvraKitCustomInfo::shareCustomInfo();
  // Comparing shared pointers tests identity: the same object, not merely equal values.
  EXPECT_EQ(OvraKitCustomInfo::shareCustomInfo(), first);
  EXPECT_EQ(first->copy(), first);
  EXPECT_EQ(first->mutableCopy(), first);
  // A later change of the file is not seen.
  fs::copy_file(fs::path(OVRA_KIT_FIXTURES) / "customInfo" / "short-hex.plist",
                dir.path() / "OvraClient.bundle" / "customInfo.plist",
                fs::copy_options::overwrite_existing);
  // The file now holds "FFF" for this colour, which would read as unset, so white shows that the
  // first load is still in use.
  EXPECT_EQ(OvraKitCustomInfo::shareCustomInfo()->receiveText_Color, QColor(Qt::white));
  // A setter changes the shared value for every reader.
  first->portrait_cornerRadius = 7;
  EXPECT_EQ(OvraKitCustomInfo::shareCustomInfo()->portrait_cornerRadius, 7);
}

TEST(OvraKitCustomInfo, ColourConversion) {
  struct Case {
    const char* hex;
    double alpha;
    std::optional<QColor> colour;
  };
  // Surrounding blanks are trimmed, then six hex digits are required. "FF 000" and "0xFFFF" are
  // six characters long but contain a blank and an x, and the last row is six bytes of non-ASCII
  // text. Alpha is clamped to 0..1, so 2.0 gives 255 and -1.0 gives 0.
  const Case cases[] = {
      {"FF0000", 1.0, QColor(255, 0, 0)},
      {"00ff7f", 1.0, QColor(0, 255, 127)},
      {"\n 123456 \t", 1.0, QColor(0x12, 0x34, 0x56)},
      {"ABCDEF99", 1.0, QColor(0xAB, 0xCD, 0xEF)},  // the first six digits
      {"FFFFFF", 2.0, QColor(255, 255, 255, 255)},
      {"FFFFFF", -1.0, QColor(255, 255, 255, 0)},
      {"FFFFF", 1.0, std::nullopt},
      {"", 1.0, std::nullopt},
      {"FF 000", 1.0, std::nullopt},
      {"0xFFFF", 1.0, std::nullopt},
      {"\xe7\xba\xa2\xe8\x89\xb2", 1.0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OvraKitCustomInfo::colorWithHexString(c.hex, c.alpha), c.colour) << c.hex;
  }
}

}  // namespace
}  // namespace ovra
