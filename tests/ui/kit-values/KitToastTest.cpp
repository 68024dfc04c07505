// The kit's toast takes its colours from the look-and-feel settings as they were when the
// toast configuration was made.
#include "OvraClientKit/Category/KitToast.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/ui/TextBlock.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-values/Screens.h"
#include "tests/unit/foundation/TempDir.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Writes a small settings plist into a temporary resource folder and checks that toasts take their
// fill, alpha and text colour from it. The settings and the toast style are kept separately, each
// with its own reset. The one test therefore writes a file, resets what it wants read again, shows
// a toast and inspects the resulting text block.
void writeToastColours(const fs::path& root, const char* fill, const char* text) {
  fs::create_directories(root / "OvraClient.bundle");
  std::ofstream(root / "OvraClient.bundle" / "customInfo.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>Toast_backGroundColor</key><string>" << fill << "</string>"
      << "<key>Toast_backGroundColorA</key><real>0.9</real>"
      << "<key>Toast_textColor</key><string>" << text << "</string>"
      << "</dict></plist>\n";
}

TEST(KitToastTest, TheSettingsGivenWhenTheConfigurationWasMadeColourEveryToast) {
  platform::testing::TempDir dir;
  test::ScopedEnv resources("OVRA_RESOURCE_DIR", dir.path().string());
  writeToastColours(dir.path(), "1F6FEB", "FFE066");
  OvraKitCustomInfo::resetForTesting();
  platform::Hud::resetToastStyle();
  test::UiTestDriver ui;

  auto* toast =
      dynamic_cast<platform::TextBlock*>(kit::toast::show(QStringLiteral("保存图片成功")));
  ASSERT_NE(toast, nullptr);
  QColor fill(0x1F, 0x6F, 0xEB);
  // The plist carries alpha as a separate number, and QColor equality compares alpha too, so the
  // expected colour needs the same 0.9.
  fill.setAlphaF(0.9f);
  EXPECT_EQ(toast->backgroundColor(), fill);
  EXPECT_EQ(toast->textColor(), QColor(0xFF, 0xE0, 0x66));
  EXPECT_EQ(toast->font().pixelSize(), 14);
  EXPECT_EQ(toast->cornerRadius(), 8);
  // One 20-point line with 8 points of padding above and below gives 36.
  EXPECT_EQ(toast->frame().height(), 20 + 2 * 8);
  ASSERT_TRUE(ui.saveScreenshot("toast", "kit-colours"));

  // New settings reach toasts only once the configuration is made again.
  writeToastColours(dir.path(), "000000", "FFFFFF");
  // Dropping the settings alone leaves the toast style in place, so the next toast still has the
  // old fill.
  OvraKitCustomInfo::resetForTesting();
  auto* later =
      dynamic_cast<platform::TextBlock*>(kit::toast::show(QStringLiteral("保存视频成功")));
  EXPECT_EQ(later->backgroundColor(), fill);
  platform::Hud::resetToastStyle();
  auto* remade = dynamic_cast<platform::TextBlock*>(kit::toast::show(QStringLiteral("视频下载中")));
  EXPECT_EQ(remade->textColor(), QColor(Qt::white));
  // Both are process-wide, so they are cleared before the temporary folder goes away and other
  // tests run.
  OvraKitCustomInfo::resetForTesting();
  platform::Hud::resetToastStyle();
}

}  // namespace
}  // namespace ovra
