// The editor toolbox's second weak proxy: calls and identity questions go to the live target;
// once it is gone every answer is empty and nothing is equal to it.
#include <gtest/gtest.h>

#include <memory>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivProxy.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

TEST(QivProxyTest, AnswersForItsTargetUntilTheTargetIsGone) {
  test::UiTestDriver ui;
  auto label = std::make_unique<platform::Label>();
  label->setText("计时");
  // The object name is what later appears in parentheses in the description, giving
  // "ovra::platform::Label(timerLabel)".
  label->setObjectName("timerLabel");
  platform::Label other;
  auto proxy = QivProxy<platform::Label>::proxyWithTarget(label.get());
  // A second proxy on the same label lets equality be checked both while the target lives and
  // after it is gone.
  auto second = QivProxy<platform::Label>::proxyWithTarget(label.get());

  EXPECT_TRUE(proxy->isProxy());
  EXPECT_EQ(proxy->perform(&platform::Label::text), "计时");
  EXPECT_TRUE(*proxy == label.get());
  EXPECT_TRUE(*proxy == *second) << "two proxies of one target are equal";
  EXPECT_FALSE(*proxy == &other);
  // The hash is that of the target's address taken as const void*, so equal proxies hash alike.
  EXPECT_EQ(proxy->hash(), std::hash<const void*>()(label.get()));
  EXPECT_EQ(proxy->className(), "ovra::platform::Label");
  EXPECT_EQ(proxy->description(), "ovra::platform::Label(timerLabel)");
  // The kind check accepts a base class such as View, while the member check below needs the exact
  // class, so View fails there.
  EXPECT_TRUE(proxy->isKindOfClass<platform::View>());
  EXPECT_FALSE(proxy->isKindOfClass<platform::ImageView>());
  EXPECT_TRUE(proxy->isMemberOfClass<platform::Label>());
  EXPECT_FALSE(proxy->isMemberOfClass<platform::View>());

  // The old address is kept only to be compared after the reset.
  const platform::Label* gone = label.get();
  label.reset();
  EXPECT_EQ(proxy->target(), nullptr);
  // With no target to call, perform returns a default-constructed result, here an empty QString.
  EXPECT_EQ(proxy->perform(&platform::Label::text), QString());
  EXPECT_FALSE(*proxy == gone);
  // Two emptied proxies must not match through their null targets, though they were equal before
  // the reset.
  EXPECT_FALSE(*proxy == *second);
  EXPECT_EQ(proxy->hash(), 0u);
  EXPECT_EQ(proxy->className(), "");
  EXPECT_EQ(proxy->description(), "");
  EXPECT_FALSE(proxy->isKindOfClass<platform::View>());
  EXPECT_FALSE(proxy->isMemberOfClass<platform::Label>());
}

}  // namespace
}  // namespace ovra
