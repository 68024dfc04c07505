// The main screen's profile: a phone by default; a host or test may make it a tablet, and
// resizing keeps that choice until it is reset.
#include "platform/ui/ScreenProfile.h"

#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

TEST(ScreenProfileTest, IsAPhoneUntilMadeATabletAndStaysOneThroughResizes) {
  ScreenProfile& screen = ScreenProfile::main();
  screen.resetToDefault();
  EXPECT_TRUE(screen.isPhone());
  screen.setInterfaceIdiom(InterfaceIdiom::Pad);
  screen.configure(QSizeF(768, 1024), 2, EdgeInsets{20, 0, 0, 0});
  EXPECT_EQ(screen.interfaceIdiom(), InterfaceIdiom::Pad);
  EXPECT_FALSE(screen.isPhone());
  screen.resetToDefault();
  EXPECT_TRUE(screen.isPhone());
  EXPECT_EQ(screen.size(), QSizeF(375, 812));
}

}  // namespace
}  // namespace ovra::platform
