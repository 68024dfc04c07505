// The leave-a-message form on the offscreen driver: one row per field kind, the required
// checks and their toasts, the send through a fake of the event (success page, failure toast,
// answers kept), typed answers that outlive their cells, "取消", and the conversation screen
// handing over to the form; writes screens/forms.
#include "OvraClientKit/Chat/ViewController/KoxChatLeaveVC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveMultilineLineCell.h"
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveSingleLineCell.h"
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveTitleCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatLeaveMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::IndexPath;
using platform::Json;

// The form with its send replaced: every send is kept with its callbacks.
class FakeSendForm : public KoxChatLeaveVC {
 public:
  // One press of the send button that passed the form's checks. The test plays the service by
  // calling success or error itself, at the moment it chooses.
  struct Send {
    Json payloads;
    SuccessBlock success;
    ErrorBlock error;
  };
  std::vector<Send> sends;

 protected:
  // Nothing is called back from here, so the form stays in its waiting state until the test runs
  // one of the kept blocks.
  void upLoadChatLeaveMessage(const Json& payloads, SuccessBlock success,
                              ErrorBlock error) override {
    sends.push_back({payloads, std::move(success), std::move(error)});
  }
};

// A null argument leaves its key out instead of storing a null, so fieldOf("0", nullptr, "1") has
// a type and a must but no name. Values keep their JSON type, which lets tests pass both "1" and
// 1.
Json fieldOf(const Json& type, const Json& name, const Json& must) {
  Json f = Json::object();
  if (!type.is_null()) f["type"] = type;
  if (!name.is_null()) f["name"] = name;
  if (!must.is_null()) f["must"] = must;
  return f;
}

class ChatLeaveFormTest : public ::testing::Test {
 protected:
  // The stack lets go of the form before the test's own references are dropped, and the final
  // drain runs what is still queued while the driver is alive.
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    form.reset();
    nav.reset();
    ui.drain();
  }
  // The form's contents are set before the push, so they are complete when its view is built. An
  // empty controller lies below it to give "取消" somewhere to return to, and the push is not
  // animated, so the layout is final on return.
  void show(const Json& fields, const std::string& tip = "我们会尽快联系您") {
    form = std::make_shared<FakeSendForm>();
    form->welcomContent = "您好，当前没有客服在线，请留下您的联系方式，我们会尽快回复。";
    form->leaveTip = tip;
    form->leaveMessageFields = fields;
    below = std::make_shared<platform::ViewController>();
    nav = std::make_shared<platform::NavigationController>(below);
    ui.setRootViewController(nav);
    nav->pushViewController(form, false);
    ui.drain();
    ui.layout();
  }
  platform::TableView& table() { return *form->chatLeaveTableView(); }
  // Row 0 is the welcome text, so field i of the list is row i + 1. The result may be null, and
  // callers check it before use.
  platform::TableViewCell* rowCell(int row) {
    return table().cellForRowAtIndexPath(IndexPath::forRow(row, 0));
  }
  QPointF centerInWindow(platform::View& v) { return test::rectInWindow(&v).center(); }
  // Types into the field of row through a real tap, as a visitor would.
  void typeInto(int row, const QString& text) {
    // The row may lie outside the visible part of the table, where there is no cell to tap, so it
    // is scrolled in and laid out before the cell is fetched.
    table().scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                   platform::TableViewScrollPosition::None, false);
    ui.layout();
    platform::TableViewCell* cell = rowCell(row);
    ASSERT_NE(cell, nullptr) << row;
    // Stays null for the title row and for kinds without an input, which makes the assertion below
    // fail. An ASSERT in a helper leaves just the helper, so the calling test carries on after it.
    platform::View* box = nullptr;
    if (auto* one = dynamic_cast<chatLeaveSingleLineCell*>(cell)) box = one->textField();
    if (auto* many = dynamic_cast<chatLeaveMultilineLineCell*>(cell)) box = many->textView();
    ASSERT_NE(box, nullptr) << row;
    ui.tap(centerInWindow(*box));
    ui.advance(test::UiTestDriver::kNextTapDelay);
    ASSERT_TRUE(ui.typeText(text)) << row;
    ui.layout();
  }
  // Goes through the real button so that the form's own checks decide whether a send happens. The
  // delay afterwards moves the driver's clock, so a toast raised by the tap has already used up
  // that much of its time on return.
  void commit() {
    ui.tap(centerInWindow(*form->commitBtn()));
    ui.advance(test::UiTestDriver::kNextTapDelay);
  }
  // Searches the dump of the whole interface, so the text must be one that appears nowhere else on
  // the screen; a bare field name would also match its label.
  bool showsText(const std::string& text) { return ui.dump().find(text) != std::string::npos; }

  test::UiTestDriver ui;
  std::shared_ptr<platform::ViewController> below;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<FakeSendForm> form;
};

// 姓名 required line, 留言 optional text, 电话 required line, an input-less kind.
Json contactFields() {
  // The must flag comes both as "1" and as 1, and both have to count as required. The last field
  // is required too but offers no input, so it must not block the send.
  return Json::array({fieldOf("0", "姓名", "1"), fieldOf("1", "留言", "0"), fieldOf("0", "电话", 1),
                      fieldOf("2", "备注", "1")});
}

TEST_F(ChatLeaveFormTest, EachFieldKindGetsItsRow) {
  // Six fields give seven rows with the title. Between them they cover types as text and as
  // number, an unknown type, a missing type, a missing name and a name of blanks.
  show(Json::array({fieldOf("0", "姓名", "1"), fieldOf(1, "问题描述", "0"), fieldOf("2", "x", "1"),
                    fieldOf("0", nullptr, "1"), fieldOf("1", "  ", "1"),
                    fieldOf(nullptr, "y", "1")}));
  ui.saveScreenshot("forms", "leave-empty");
  struct Case {
    int row;
    std::string kind;  // "title", "line", "text", "plain"
    double height;
    QString identifier;
    QString label;
    bool mark;
  };
  // Rows with an input, like the title, have an identifier of their own ending in the row number,
  // such as "CellId02" for row 2, while the plain rows share "CellId".
  const Case cases[] = {
      {0, "title", 80, "CellId00", QString::fromStdString(form->welcomContent), false},
      {1, "line", 90, "CellId01", "姓名", true},
      {2, "text", 110, "CellId02", "问题描述", false},
      {3, "plain", 90, "CellId", "", false},
      {4, "line", 90, "CellId04", "留言", false},       // no name: the default label, no mark
      {5, "text", 110, "CellId05", "多行留言", false},  // a blank name is no name
      {6, "plain", 90, "CellId", "", false},
  };
  ASSERT_EQ(form->numberOfRowsInSection(table(), 0), 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    platform::TableViewCell* cell = rowCell(c.row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), c.identifier);
    EXPECT_DOUBLE_EQ(table().rectForRowAtIndexPath(IndexPath::forRow(c.row, 0)).height(), c.height);
    platform::Label* label = nullptr;
    // Stays null for the title cell, which has no mark to check; plain rows leave the loop before
    // either pointer is used.
    platform::Label* mark = nullptr;
    if (c.kind == "title") {
      auto* title = dynamic_cast<chatLeaveTitleCell*>(cell);
      ASSERT_NE(title, nullptr);
      label = title->titleLbl();
    } else if (c.kind == "line") {
      auto* line = dynamic_cast<chatLeaveSingleLineCell*>(cell);
      ASSERT_NE(line, nullptr);
      label = line->titleLbl();
      mark = line->mustLbl();
    } else if (c.kind == "text") {
      auto* text = dynamic_cast<chatLeaveMultilineLineCell*>(cell);
      ASSERT_NE(text, nullptr);
      label = text->titleLbl();
      mark = text->mustLbl();
    } else {
      EXPECT_EQ(dynamic_cast<chatLeaveSingleLineCell*>(cell), nullptr);
      EXPECT_EQ(dynamic_cast<chatLeaveMultilineLineCell*>(cell), nullptr);
      continue;
    }
    EXPECT_EQ(label->text(), c.label);
    if (mark) {
      EXPECT_EQ(!mark->isHidden(), c.mark);
      // The mark stands right after the label, which is sized to its text.
      if (c.mark) {
        // The mark's frame overlaps the label's by 4: a label ending at 60 puts the mark at 56.
        EXPECT_NEAR(mark->frame().left(), label->frame().right() - 4, 0.01);
      }
    }
  }
}

TEST_F(ChatLeaveFormTest, RequiredFieldsStopTheSendAtTheFirstEmptyOne) {
  show(contactFields());
  struct Case {
    int row;  // -1: nothing more is typed
    QString text;
    std::string toast;  // "" when the form is sent
  };
  // The steps build on each other in one form. Empty, it stops at 姓名; with that filled it passes
  // over the optional 留言 in row 2 and stops at 电话 in row 3; with both filled it is sent.
  const Case cases[] = {
      {-1, "", "姓名为必填项"},
      {1, "张三", "电话为必填项"},
      {3, "13900000000", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    if (c.row >= 0) typeInto(c.row, c.text);
    commit();
    if (!c.toast.empty()) {
      EXPECT_TRUE(showsText(c.toast));
      // At the first press two required fields are empty, so a count of 1 shows that the check
      // ends at the first one.
      EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1)
          << "one toast, for the first field only";
      if (c.row < 0) ui.saveScreenshot("forms", "leave-missing");
      EXPECT_TRUE(form->sends.empty());
      // Just over the toast's second, which also clears it before the next step counts toasts
      // again.
      ui.advance(1100ms);
      EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0) << "the toast stays one second";
    }
  }
  ASSERT_EQ(form->sends.size(), 1u);
  // The optional empty field goes as ""; the input-less kind is not sent.
  EXPECT_EQ(form->sends[0].payloads,
            (Json{{"姓名", "张三"}, {"留言", ""}, {"电话", "13900000000"}}));
}

TEST_F(ChatLeaveFormTest, SuccessShowsTheSuccessPageAndFailureKeepsTheForm) {
  show(contactFields());
  typeInto(1, "张三");
  typeInto(2, "明天下午请回电");
  typeInto(3, "13900000000");
  ui.saveScreenshot("forms", "leave-filled");
  commit();
  ASSERT_EQ(form->sends.size(), 1u);
  // Fails the first send by hand. The form must stay usable, with its table visible and the
  // success page still hidden.
  form->sends[0].error(4003, "request failed");
  ui.drain();
  EXPECT_TRUE(showsText("提交失败"));
  EXPECT_FALSE(form->chatLeaveTableView()->isHidden());
  EXPECT_TRUE(form->successView()->isHidden());
  // The toast starts with the callback above, so its two seconds are bracketed: still there at
  // 1500 ms, gone at 2100 ms.
  ui.advance(1500ms);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1) << "the failure stays two seconds";
  ui.advance(600ms);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0);

  // Sent again without retyping, so equal payloads prove that the answers survived the failure.
  commit();
  ASSERT_EQ(form->sends.size(), 2u);
  EXPECT_EQ(form->sends[1].payloads, form->sends[0].payloads) << "nothing typed was lost";
  EXPECT_EQ(form->sends[1].payloads["留言"], "明天下午请回电");
  form->sends[1].success();
  ui.drain();
  ui.layout();
  EXPECT_TRUE(form->chatLeaveTableView()->isHidden());
  EXPECT_TRUE(form->commitBtn()->isHidden());
  EXPECT_FALSE(form->successView()->isHidden());
  const std::string success = ui.dump(form->successView());
  EXPECT_NE(success.find("留言成功"), std::string::npos);
  EXPECT_NE(success.find("我们会尽快联系您"), std::string::npos);
  // A picture that failed to load would be dumped as image=null, so this checks that the success
  // page has its image.
  EXPECT_EQ(success.find("image=null"), std::string::npos) << success;
  ui.saveScreenshot("forms", "leave-success");
  EXPECT_EQ(nav->topViewController(), form.get()) << "the form stays until the visitor leaves";
}

TEST_F(ChatLeaveFormTest, TheServicesNullTipIsNotShown) {
  // The tip is the text "null", not a missing value. The single field is optional, so the form can
  // be sent without typing anything.
  show(Json::array({fieldOf("0", "姓名", "0")}), "null");
  commit();
  ASSERT_EQ(form->sends.size(), 1u);
  form->sends[0].success();
  ui.drain();
  const std::string success = ui.dump(form->successView());
  EXPECT_NE(success.find("留言成功"), std::string::npos);
  EXPECT_EQ(success.find("null"), std::string::npos) << success;
}

TEST_F(ChatLeaveFormTest, AFormWithoutFieldsSendsNothing) {
  show(Json::array());
  // Just the title row is left. Pressing send then does nothing at all: neither a send nor a
  // toast.
  EXPECT_EQ(form->numberOfRowsInSection(table(), 0), 1);
  commit();
  EXPECT_TRUE(form->sends.empty());
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0);
}

TEST_F(ChatLeaveFormTest, ANamelessFieldIsSentAndNamedByItsShownLabel) {
  // One field lacks the name key and the other has an empty name; both fall back to the default
  // label of their kind, 多行留言 for text and 留言 for a line. That label is used in the toast and as
  // the key in the payload.
  show(Json::array({fieldOf("1", nullptr, "1"), fieldOf("0", "", "0")}));
  commit();
  EXPECT_TRUE(showsText("多行留言为必填项"));
  typeInto(1, "请联系我");
  commit();
  ASSERT_EQ(form->sends.size(), 1u);
  EXPECT_EQ(form->sends[0].payloads, (Json{{"多行留言", "请联系我"}, {"留言", ""}}));
}

TEST_F(ChatLeaveFormTest, TypedAnswersOutliveTheirCells) {
  Json fields = Json::array();
  // Even numbers are single lines and odd ones multi-line texts. 问题0 is therefore a line in row 1
  // and 问题11 a text in row 12, and the rows add up to 80 + 6 * 90 + 6 * 110 = 1280 in height, so
  // reaching the last one takes scrolling.
  for (int i = 0; i < 12; ++i)
    fields.push_back(fieldOf(i % 2 ? "1" : "0", "问题" + std::to_string(i), "0"));
  show(fields);
  typeInto(1, "第一行");
  typeInto(12, "最后一行");
  // Back to the top, so the first row is read again after the table was scrolled to its end.
  table().scrollToRowAtIndexPath(IndexPath::forRow(0, 0), platform::TableViewScrollPosition::Top,
                                 false);
  ui.layout();
  auto* first = dynamic_cast<chatLeaveSingleLineCell*>(rowCell(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->textField()->text(), "第一行");
  // A cell made afresh for the row (its pooled one gone) shows the answer too.
  auto fresh = form->cellForRowAtIndexPath(table(), IndexPath::forRow(12, 0));
  // Asked for twice on purpose: the first call may take the row's pooled cell, and because fresh
  // still holds it, the second has to build a new one. Its text can then come just from the
  // answers the form keeps.
  auto again = form->cellForRowAtIndexPath(table(), IndexPath::forRow(12, 0));
  auto* last = dynamic_cast<chatLeaveMultilineLineCell*>(again.get());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->textView()->text(), "最后一行");
  commit();
  ASSERT_EQ(form->sends.size(), 1u);
  EXPECT_EQ(form->sends[0].payloads["问题0"], "第一行");
  EXPECT_EQ(form->sends[0].payloads["问题11"], "最后一行");
}

TEST_F(ChatLeaveFormTest, CancelPopsOrDismissesTheRootForm) {
  show(contactFields());
  ASSERT_EQ(form->navigationItem().leftBarButtonItems.size(), 1u);
  // Copied, so the item and its action stay valid while the action takes the form off the stack.
  const platform::BarButtonItem cancel = form->navigationItem().leftBarButtonItems[0];
  EXPECT_EQ(cancel.title, "取消");
  cancel.action();
  ui.advance(1s);
  EXPECT_EQ(nav->topViewController(), below.get());

  // As the root of a presented stack it dismisses the stack.
  auto root = std::make_shared<FakeSendForm>();
  root->leaveMessageFields = contactFields();
  auto presented = std::make_shared<platform::NavigationController>(root);
  ASSERT_TRUE(nav->presentViewController(presented, false));
  ui.drain();
  root->navigationItem().leftBarButtonItems.at(0).action();
  ui.advance(1s);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
}

// The conversation screen hands a leave-message event over to the form.
class ChatLeaveHandOverTest : public ::testing::Test {
 protected:
  // Takes requests and leaves them unanswered, so the conversation screen stays as it was built
  // and no reply can disturb the hand-over.
  class QuietHttp : public platform::HttpClient {
   public:
    platform::HttpRequestId send(platform::HttpRequest, platform::HttpCompletion) override {
      return 1;
    }
    void cancel(platform::HttpRequestId) override {}
  };
  // The shared client and the profile hook are set before a screen is made, so that neither
  // history nor sender profiles reach a real service. The profile stub accepts its two callbacks
  // and calls neither.
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    NoxMediaManager::sharedManager().resetForTesting();
    test::saveChatSession();
    NoxChatMessageBaseCell::setProfileRequestForTesting(
        [](const std::string&, const std::string&, auto, auto) {});
  }
  // The drain comes before the hook and the client are removed, so work still queued by the
  // screens meets the quiet versions.
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    nav.reset();
    ui.drain();
    NoxChatMessageBaseCell::setProfileRequestForTesting({});
    platform::HttpClient::setShared(nullptr);
  }
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  QuietHttp http;
  std::shared_ptr<platform::NavigationController> nav;
};

TEST_F(ChatLeaveHandOverTest, TheFormTakesTheConversationsPlaceAfterHalfASecond) {
  auto home = std::make_shared<platform::ViewController>();
  nav = std::make_shared<platform::NavigationController>(home);
  ui.setRootViewController(nav);
  // Just a weak reference leaves the block below, so the navigation stack is the test's one owner
  // of the conversation, and the pointer can expire once the stack lets go.
  std::weak_ptr<OvraCustomerChatVC> chat;
  {
    auto screen = std::make_shared<OvraCustomerChatVC>();
    chat = screen;
    nav->pushViewController(screen, false);
  }
  ui.drain();
  auto leave = ChatLeaveMessage::initMessageWithContent(
      R"({"content":"暂无客服在线","leaveTip":"稍后联系您",)"
      R"("leaveMessageFields":[{"type":"0","name":"姓名","must":1}]})");
  auto m = std::make_shared<OvraMessage>("uuid-1", "m-1", "ChatLeaveMessage", "agent-7",
                                         "visitor-1", leave, 3, 2, 1765800000000.0);
  // The event enters through the notification for received messages, so the screen's own handling
  // of it is what opens the form.
  platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
  ui.drain();

  // The stack owns the form, so this raw pointer is good until the form's cancel action pops it at
  // the end of the test.
  auto* form = dynamic_cast<KoxChatLeaveVC*>(nav->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->welcomContent, "暂无客服在线");
  EXPECT_EQ(form->leaveTip, "稍后联系您");
  EXPECT_EQ(platform::loose::textMember(form->leaveMessageFields.at(0), "name"), "姓名");
  // Home, conversation and form: for now the form lies on top of the conversation instead of
  // replacing it.
  EXPECT_EQ(nav->viewControllers().size(), 3u);
  // Brackets the half second from both sides: three controllers at 490 ms, two at 510 ms.
  ui.advance(490ms);
  EXPECT_EQ(nav->viewControllers().size(), 3u) << "the conversation stays for half a second";
  ui.advance(20ms);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(nav->viewControllers()[0], home);
  EXPECT_EQ(nav->topViewController(), form);
  // Lets queued work finish and drop its references before the test asks whether the conversation
  // is gone.
  ui.drain();
  EXPECT_TRUE(chat.expired()) << "nothing holds the conversation once it left the stack";
  form->navigationItem().leftBarButtonItems.at(0).action();
  ui.advance(1s);
  EXPECT_EQ(nav->topViewController(), home.get()) << "back from the form skips the conversation";
}

}  // namespace
}  // namespace ovra
