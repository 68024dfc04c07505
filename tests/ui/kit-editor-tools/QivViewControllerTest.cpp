// The toolbox screen base notes its teardown with its class name.
#include "OvraClientKit/Chat/Tool/QivEditImage/General/UI/QivViewController.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Log.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

TEST(QivViewControllerTest, NotesItsTeardownWithItsName) {
  test::UiTestDriver ui;
  platform::LogCapture log;
  {
    auto screen = std::make_shared<QivViewController>("QivClipController");
    ASSERT_TRUE(screen->view());
    EXPECT_FALSE(log.contains("释放了"));
  }
  EXPECT_TRUE(log.contains("QivClipController释放了"));
}

}  // namespace
}  // namespace ovra
