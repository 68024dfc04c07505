// A rich text too big or nested too deep for the HTML reader shows its beginning and the cut
// notice, whichever way it reaches a row: a message that arrives, a history record, an agent's
// introduction, a row holding the HTML itself and a robot answer's rich-text element. The
// same message just inside the reader's bounds shows whole, with no notice.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMessageRowMapper.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichTextCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextHtmlReader.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;
using Frame = std::shared_ptr<KoxMessageFrame>;

// Sends one table of HTML inputs through several ways into a chat row and expects the same outcome
// from each. paths() holds functions that turn HTML into laid-out rows, and inputs() holds the
// HTML with the text and cut flag it must give. The main test crosses the two; the robot test runs
// the same inputs through robotRow, where the HTML is one element of an answer. Every row in those
// tests is checked first as a model, by its shown elements and rectangles, and then as a cell
// bound to it by expectCellShowsTheNotice.
class NoPictures : public platform::HttpClient {
 public:
  platform::HttpRequestId send(platform::HttpRequest, platform::HttpCompletion) override {
    return ++sent_;
  }
  void cancel(platform::HttpRequestId) override {}

 private:
  int sent_ = 0;
};

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

constexpr std::string_view kLead = "请查看下面的截图：";

// A text and a pasted screenshot as a data address, bytes long in all.
std::string withPastedPicture(std::size_t bytes) {
  // The fixed parts take 68 bytes: 66 in head, 27 of them the nine characters of kLead, and 2 in
  // tail.
  const std::string head = "<p>" + std::string(kLead) + "</p><img src=\"data:image/png;base64,";
  const std::string tail = "\">";
  // The filler brings the total to exactly the size asked for. The subtraction is unsigned, so
  // bytes must be at least 68 or the count wraps to a huge number.
  return head + std::string(bytes - head.size() - tail.size(), 'A') + tail;
}

// Text stands before, inside and after the nesting, so the result shows where reading stopped: a
// cut leaves the opening paragraph and loses both the depth and the ending.
std::string nested(std::size_t depth) {
  return "<p>嵌套开头</p>" + repeated("<div>", depth) + "深处" + repeated("</div>", depth) +
         "<p>结尾</p>";
}

// The texts of the elements a row shows ("[img]" for a picture), joined.
std::string shownText(const std::vector<std::shared_ptr<RichTextMessage>>& elements) {
  std::string out;
  // A picture is written as a mark because its content holds no text to compare; the mark also
  // proves that the picture survived.
  for (const auto& e : elements) out += e->type == "img" ? "[img]" : e->content;
  return out;
}

class RichTextCutTest : public ::testing::Test {
 protected:
  // Only the server address is saved here, as the base for relative picture addresses; the shared
  // image service gets a client that answers nothing.
  void SetUp() override {
    platform::media::ImageLoadingService::setShared(&images_);
    NoxMediaManager::sharedManager().resetForTesting();
    OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("https://cs.example.com");
    test::quietCellHooks();
  }
  // The shared service points at a member of this fixture, so it is taken out before the members
  // go.
  void TearDown() override {
    test::clearCellHooks();
    platform::media::ImageLoadingService::setShared(nullptr);
  }

  // The visitor id differs from the sender agent-7 used in the paths, so the rows come from the
  // other side. showTime answers false, so no time line adds to the heights.
  static NoxMessageRowMapper mapper() {
    NoxMessageRowMapper::Context c;
    c.visitorId = "visitor-1";
    c.layoutWidth = test::screenWidth();
    c.showTime = [](double) { return false; };
    return NoxMessageRowMapper(std::move(c));
  }

  // Each way rich-text HTML reaches a row; the rows it gives, in order.
  struct Path {
    const char* name;
    // An empty result means that decoding failed; callers check for exactly one row before they
    // index.
    std::function<std::vector<Frame>(const std::string& html)> rows;
  };
  // The order is part of the contract: other tests pick the arriving message as paths()[0] and the
  // history record as paths()[1].
  static std::vector<Path> paths() {
    // Copied into the lambdas below, because they run after paths() has returned.
    const auto rowsOf = [](const NoxMessageRowMapper::Result& mapped) {
      std::vector<Frame> out;
      for (const auto& row : mapped.rows) out.push_back(row.frame);
      return out;
    };
    return {
        {"a message that arrives",
         [rowsOf](const std::string& html) {
           const Json payload = {{"event", "chatMessage"},    {"messageType", 5},
                                 {"messageUniqueId", "mu-1"}, {"senderType", "1"},
                                 {"sender", "agent-7"},       {"content", html}};
           // The decoder takes the parsed payload and its text side by side, so the text is dumped
           // from the same object to keep the two in step.
           const std::string text = payload.dump();
           const auto decoded = OnlineMessageDecoder::decodeChatMessage(payload, text);
           // No rows instead of a null access: the caller's size check then reports the failure
           // under the path's name.
           if (!decoded) return std::vector<Frame>{};
           const OvraMessage message("uuid-1", "mu-1", decoded->type, "agent-7", "visitor-1",
                                     decoded->content, 3, 0, 1700000000000.0);
           return rowsOf(mapper().mapMessage(message));
         }},
        {"a history record",
         [rowsOf](const std::string& html) {
           auto record = OnlineChatRecordModel::fields().make(
               Json{{"messageType", "5"}, {"senderType", "1"}, {"sender", "agent-7"}});
           // The HTML is set on the finished record, so it reaches the mapper without passing
           // through the JSON field reader.
           record->content = html;
           record->uniqueId = "mu-2";
           record->createTime = "1700000000000";
           return rowsOf(mapper().mapRecord(*record));
         }},
        {"an agent's introduction",
         [rowsOf](const std::string& html) {
           // An introduction carries its HTML in clientIntroduce, not in content, and is decoded
           // as a chatBridge event instead of a chat message.
           const Json payload = {
               {"event", "chatBridge"}, {"sender", "agent-7"}, {"clientIntroduce", html}};
           const auto decoded =
               OnlineMessageDecoder::decodeEvent("chatBridge", payload, payload.dump());
           if (!decoded) return std::vector<Frame>{};
           const OvraMessage message("uuid-3", "mu-3", decoded->type, "agent-7", "visitor-1",
                                     decoded->content, 3, 0, 1700000000000.0);
           return rowsOf(mapper().mapMessage(message));
         }},
        {"a row holding the HTML itself",
         [](const std::string& html) {
           // Neither decoder nor mapper is involved: the row gets the HTML string itself and has
           // to apply the bounds on its own.
           return std::vector<Frame>{test::row(test::rowArgs(HuvRichText, html, false))};
         }},
    };
  }

  // The second element is short and fits, so whether it shows depends on the first alone.
  Frame robotRow(const std::string& html) {
    return test::row(test::rowArgs(
        TypeRobotCombination,
        test::robotAnswer(Json::array({{{"type", "5"}, {"text", html}},
                                       {{"type", "5"}, {"text", "<p>还有什么可以帮您？</p>"}}})),
        false));
  }

  // What the message shows and whether it is cut, for the inputs every path is given.
  struct Input {
    const char* name;
    std::string html;
    bool cut;
    std::string shown;
  };
  // The inputs come in pairs around a bound. At cap bytes the picture shows; one more byte drops
  // it and leaves the lead text. Depth 255 reads to the end and depth 500 is cut. The last input
  // has no text before its nesting, so it is cut and shows nothing, and the notice is all the
  // reader gets.
  static std::vector<Input> inputs() {
    // Taken from the reader, so the two size cases stay on either side of the bound when it is
    // changed.
    const std::size_t cap = RichTextHtmlReader::kMaxInputBytes;
    return {
        {"a pasted picture at the byte bound", withPastedPicture(cap), false,
         std::string(kLead) + "[img]"},
        {"one byte past it", withPastedPicture(cap + 1), true, std::string(kLead)},
        {"nested as deep as the reader goes", nested(255), false, "嵌套开头深处结尾"},
        {"nested past it", nested(500), true, "嵌套开头"},
        {"nothing before the nesting", repeated("<div>", 500) + "深处", true, ""},
    };
  }

  // Shows frame in the cell of its kind and checks the notice is drawn iff the row is cut.
  void expectCellShowsTheNotice(const Frame& frame) {
    std::unique_ptr<NoxChatMessageBaseCell> made;
    // The message type picks the cell class; binding a robot answer to the rich-text cell would
    // test the wrong view.
    if (frame->model()->message->type == TypeRobotCombination) {
      made = std::make_unique<OSRobotCombinationCell>();
    } else {
      made = std::make_unique<NoxChatMessageRichCell>();
    }
    // The root view takes ownership, and the plain pointer is used until the cell is removed at
    // the end.
    auto* cell = ui.root().addSubview(std::move(made));
    cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    ui.drain();
    const platform::Label* notice = cell->cutNoticeLabel();
    if (frame->isCut()) {
      // ASSERT leaves this helper but not the calling test, which goes on with its next input.
      ASSERT_NE(notice, nullptr);
      EXPECT_FALSE(notice->isHidden());
      EXPECT_EQ(notice->frame(), frame->cutNoticeF);
      EXPECT_EQ(notice->text(), QString::fromUtf8(KoxRowLimits::kCutNotice));
    } else {
      // A row that is not cut may have no label at all or a hidden one; both count as no notice.
      EXPECT_TRUE(!notice || notice->isHidden());
    }
    // Removed so that the loops over paths and inputs do not pile up cells on one root.
    cell->removeFromSuperview();
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  // Declared before images_, which is built on it, so it outlives the service.
  NoPictures http_;
  platform::media::ImageLoadingService images_{http_};
};

TEST_F(RichTextCutTest, EveryPathShowsTheBeginningAndTheNoticePastTheReadersBounds) {
  for (const Path& path : paths()) {
    for (const Input& input : inputs()) {
      SCOPED_TRACE(std::string(path.name) + ": " + input.name);
      const auto rows = path.rows(input.html);
      // Guards rows[0] below and shows that cut HTML is not spread over several rows.
      ASSERT_EQ(rows.size(), 1u);
      const Frame& frame = rows[0];
      ASSERT_EQ(frame->model()->message->type, HuvRichText);
      EXPECT_EQ(shownText(frame->shownRichElements()), input.shown);
      EXPECT_EQ(frame->isCut(), input.cut);
      // The notice text is null for a row that is not cut, so the pointer alone answers the
      // question.
      EXPECT_EQ(frame->cutNoticeText() != nullptr, input.cut);
      if (input.cut) {
        // The notice must lie inside the bubble, start no higher than the end of the text and end
        // within the row, so the row's height has to include it.
        EXPECT_TRUE(frame->bubbleViewF.contains(frame->cutNoticeF));
        EXPECT_GE(frame->cutNoticeF.top(), frame->richTextContentF.bottom()) << "under the text";
        EXPECT_GE(frame->cellHight, frame->cutNoticeF.bottom());
      }
      expectCellShowsTheNotice(frame);
    }
  }
}

TEST_F(RichTextCutTest, ARobotAnswersRichTextElementShowsItsBeginningAndTheNotice) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.name);
    const Frame frame = robotRow(input.html);
    const auto& shown = frame->shownAnswerElements();
    ASSERT_FALSE(shown.empty());
    // The answer's first element holds the HTML, so its parts are what the reader kept.
    EXPECT_EQ(shownText(frame->shownPartsOf(*shown[0])), input.shown);
    EXPECT_EQ(frame->isCut(), input.cut);
    // What the reader left out comes before the answer's next element, which stays out too.
    EXPECT_EQ(shown.size(), input.cut ? 1u : 2u);
    if (input.cut) {
      EXPECT_TRUE(frame->bubbleViewF.contains(frame->cutNoticeF));
      // The notice stands below the answer's whole stack, not inside the element that was cut.
      EXPECT_GE(frame->cutNoticeF.top(), frame->robotCombinationF.bottom());
    }
    expectCellShowsTheNotice(frame);
  }
}

// The list is one long run of small items instead of one big attribute, so the cut falls between
// pieces of text and the items before it must remain.
TEST_F(RichTextCutTest, AListPastTheByteBoundShowsItsFirstItemsAndTheNotice) {
  std::string items = "<ul>";
  // An item takes 21 bytes plus its digits, which makes about 509,000 bytes for 20,000 items. The
  // count must keep the list above kMaxInputBytes, or nothing is cut.
  for (int i = 0; i < 20000; ++i) items += "<li>第" + std::to_string(i) + "项内容</li>";
  items += "</ul>";
  const auto rows = paths()[0].rows(items);
  ASSERT_EQ(rows.size(), 1u);
  const Frame& frame = rows[0];
  ASSERT_FALSE(frame->shownRichElements().empty());
  // rfind with position 0 looks at the start alone, so this is a prefix test: items 0 and 1 must
  // come first and joined.
  EXPECT_EQ(shownText(frame->shownRichElements()).rfind("第0项内容第1项内容", 0), 0u);
  EXPECT_TRUE(frame->isCut());
  auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageRichCell>());
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  cell->setModelFrame(frame);
  ui.drain();
  const auto views = cell->subContentView()->subviews();
  ASSERT_FALSE(views.empty());
  auto* first = dynamic_cast<NoxChatMessageRichTextCell*>(views[0]);
  // Each link is checked in turn because the next line reads through all of them.
  ASSERT_TRUE(first && first->chatLabel() && first->chatLabel()->textLayout());
  // Read from the label's text layout, so it is the text laid out for drawing that is checked, not
  // just what was handed in.
  EXPECT_TRUE(first->chatLabel()->textLayout()->text().string().startsWith("第0项内容"));
  ASSERT_NE(cell->cutNoticeLabel(), nullptr);
  EXPECT_FALSE(cell->cutNoticeLabel()->isHidden());
}

TEST_F(RichTextCutTest, Screenshot) {
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  test::ScopedSwitches on({true, false, true, true});
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  const std::size_t cap = RichTextHtmlReader::kMaxInputBytes;
  // Three cut rows and, last, one at depth 255 that is whole, so the picture shows the notice next
  // to a row without it.
  const std::vector<Frame> rows = {
      paths()[0].rows(withPastedPicture(cap + 1))[0],
      paths()[1].rows(nested(500))[0],
      robotRow("<p>退货流程如下：</p>" + repeated("<div>", 300) + "第一步" +
               repeated("</div>", 300)),
      paths()[0].rows(nested(255))[0],
  };
  double y = 20;
  // Each row starts where the one before it ended, so the notices must fit into the heights the
  // rows claim.
  for (const Frame& frame : rows) {
    std::unique_ptr<NoxChatMessageBaseCell> made;
    if (frame->model()->message->type == TypeRobotCombination) {
      made = std::make_unique<OSRobotCombinationCell>();
    } else {
      made = std::make_unique<NoxChatMessageRichCell>();
    }
    auto* cell = ui.root().addSubview(std::move(made));
    cell->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    y += frame->cellHight;
  }
  ui.drain();
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("cells", "rich-cut"));
}

}  // namespace
}  // namespace ovra
