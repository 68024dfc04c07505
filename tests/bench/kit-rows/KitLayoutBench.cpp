// Chat rows laid out by the frame factory against the text measuring they cannot avoid:
// 10,000 mixed rows (text with HTML and emoji codes, pictures, voice, video with thumbnails,
// notices, robot answers with rich text and hot issues, quoted rich text, tags, surveys,
// cards) built by the factory, and the same texts measured at the same widths and fonts
// through the text engine alone. The two alternate in one run; the medians of 5 are compared
// and the full run fails when the factory costs more than 1.2 times the bare measuring.
//   kit_layout_bench          full run
//   kit_layout_bench --smoke  a short pass, timing not asserted
#include <QFont>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "platform/foundation/Json.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TagCloudView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace {

using namespace ovra;
using platform::Json;
using BenchClock = std::chrono::steady_clock;

// Kinds repeat in a cycle of 12, so 10,000 rows hold 833 full cycles and four rows more: kinds 0
// to 3 have 834 rows each, the others 833.
constexpr int kRows = 10000;
constexpr int kRuns = 5;
constexpr double kAllowedRatio = 1.2;

QFont font(const char* name, double size) {
  return platform::FontAliases::shared().font(name, size);
}

// Takes the vector by value, so sorting leaves the caller's samples in run order. An even count
// gives the upper middle value: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and index 2 yields 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One text the layout measures: the text, the width and the font.
struct Measure {
  std::string text;
  double width;
  QFont font;
  // The defaults let a plain measure be written as {text, width, font}. A Tags measure must set
  // tags, because measureAll dereferences it unchecked, and its text and font are not read.
  enum Kind { Size, TitleWidth, TitleHeight, Tags } kind = Size;
  std::shared_ptr<OvraMessageTextTagModel> tags{};
};

// layoutAll reads only args and measureAll only measures, so the two must describe the same
// content. Video and card rows leave measures empty, and their whole cost falls on the factory
// side.
struct Row {
  NoxMessageHelper::FrameArgs args;
  std::vector<Measure> measures;
};

std::string survey() {
  Json stars = Json::array();
  Json options = Json::array();
  for (int i = 1; i <= 5; ++i) {
    stars.push_back({{"desc", "d"}, {"star", i}});
    options.push_back({{"tabBar", {"态度好", "回复快", "专业"}}});
  }
  // The welcome sentence is written out again in the survey row's measure in mixedRows; change
  // both together or the two sides time different texts.
  return Json{{"investigation",
               {{"welcome", "感谢您的咨询，请对本次服务进行评价"},
                {"star", stars},
                {"content", {{"options", {{{"name", "o"}, {"star", options}}}}}}}}}
      .dump();
}

std::vector<Row> mixedRows(const std::string& videoDir) {
  const double s = platform::ScreenProfile::main().size().width();
  // Width of the message texts: a screen 375 wide gives 235. The widths and fonts in the measures
  // are written by hand here, so a change of the factory's own values has to be repeated in them
  // for the ratio to stay meaningful.
  const double w = s - 140;
  const QFont r16 = font("PingFangSC-Regular", 16), r12 = font("PingFangSC-Regular", 12),
              r13 = font("PingFangSC-Regular", 13), r14 = font("PingFangSC-Regular", 14),
              m16 = font("PingFangSC-Medium", 16);
  const QFont sys14 = platform::FontAliases::shared().systemFont(14);
  const QFont sys12 = platform::FontAliases::shared().systemFont(12);
  const std::string settings = survey();
  std::vector<Row> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    Row row;
    auto& a = row.args;
    // Since 12 is even, i and i % 12 have the same parity. Kinds 0, 2 and 4 therefore always come
    // from the visitor and 1, 3, 5 and 11 from the agent, while kinds 6 to 10 set isSender to
    // false themselves.
    a.isSender = i % 2 == 0;
    a.from = a.isSender ? "visitor" : "agent";
    // Adding i to a twelve-digit base keeps the last group at twelve digits and each id distinct:
    // row 42 ends in 100000000042.
    a.msgId = "0A1B2C3D-0000-4000-8000-" + std::to_string(100000000000 + i);
    const std::string n = std::to_string(i);
    switch (i % 12) {
      case 0:
      case 1: {
        // The row number makes each text different, so a result remembered for one row's text
        // cannot serve another's.
        const std::string text =
            "<p>您好，订单 <b>" + n + "</b> 已发货[微笑]，请注意查收[爱心]</p>";
        a.type = std::string(TypeText);
        a.content = text;
        row.measures.push_back({text, w, r16});
        break;
      }
      case 2:
        a.type = std::string(TypePic);
        // The two remainders wrap at different points, which varies the shape as well as the size:
        // row 2 is 302 by 202, row 710 is 310 by 410.
        a.picSize = QSizeF(300 + i % 700, 200 + i % 500);
        row.measures.push_back({"待审核", w, r12});
        if (!a.isSender) row.measures.push_back({"   不合格    通过   ", w, r12});
        break;
      case 3:
        a.type = std::string(TypeVoice);
        // Rows of this kind have i % 60 equal to 3, 15, 27, 39 or 51, so the durations run from
        // 3000 to 51000 and none is zero.
        a.voiceDuration = (i % 60) * 1000;
        if (!a.isSender) row.measures.push_back({"100", w, sys14});
        break;
      case 4:
        a.type = std::string(TypeVideo);
        // The name before the extension matches a thumbnail that main saves as clip0.jpg to
        // clip19.jpg.
        a.path = videoDir + "/clip" + std::to_string(i % 20) + ".mp4";
        break;
      case 5: {
        const std::string text = "您前面还有 " + n + " 位访客在排队，请耐心等待";
        // This kind alternates between two notices: row 5 is a queue notice, row 17 a revoke, row
        // 29 a queue notice again. The queue notice is measured with its own text, the revoke with
        // a fixed sentence in place of its content.
        a.type = std::string(i % 24 == 5 ? TypeEventQueue : TypeRevoke);
        a.content = text;
        a.originalType = "image";
        row.measures.push_back(
            {i % 24 == 5 ? text
                         : std::string(a.isSender ? "你撤回了一条消息" : "对方撤回了一条消息"),
             s - 100, r12});
        break;
      }
      case 6: {
        const std::string text = "客服 " + n + " 号已接入，很高兴为您服务";
        a.type = std::string(TypeSystem);
        a.content = text;
        a.isSender = false;
        row.measures.push_back({text, s - 40, sys12});
        break;
      }
      case 7: {
        a.type = std::string(TypeRobotCombination);
        a.isSender = false;
        const std::string html = "<p>您好，我是智能助手 " + n + "，请问有什么可以帮您？</p>";
        Json cards = Json::array({"如何申请退货？", "发票怎么开？", "多久可以发货？" + n});
        a.content = CombinationMessage::answersWithContent(
                        Json::array({{{"type", "5"}, {"text", html}},
                                     {{"type", "15"}, {"text", "猜你想问"}, {"cards", cards}}}),
                        std::nullopt)
                        .value();
        // The measuring needs the texts of the parsed elements, not the HTML source, so the answer
        // is parsed here as well, outside the timed part.
        if (auto parsed = RichTextMessage::initMessageWithContent(html)) {
          for (const auto& e : parsed->elements) row.measures.push_back({e->content, w, r16});
        }
        // The title is measured twice, first for its width and then for its height. In the
        // TitleWidth entry the width field is only the third argument of contentWidthWithFont, so
        // 24 is not a row width.
        row.measures.push_back({"猜你想问", 24, m16, Measure::TitleWidth});
        row.measures.push_back({"猜你想问", w - 26, m16, Measure::TitleHeight});
        for (const auto& c : cards) row.measures.push_back({c.get<std::string>(), w, r14});
        break;
      }
      case 8: {
        a.type = std::string(HuvRichText);
        a.isSender = false;
        auto message = RichTextMessage::initMessageWithContent(
            "<p>退货请在订单页点击<a href=\"https://h/r\">申请退货 " + n + "</a>。</p>");
        a.content = message->elements;
        auto quoted = std::make_shared<RepliedMessageModel>();
        quoted->messageType = 1;
        quoted->content = "请问这个商品 " + n + " 有现货吗？";
        a.extra = quoted;
        for (const auto& e : message->elements) row.measures.push_back({e->content, w, r16});
        row.measures.push_back({quoted->content, w - 10, r13});
        break;
      }
      case 9: {
        a.type = std::string(TypeTextTag);
        a.isSender = false;
        Json data = Json::array();
        for (const char* t : {"物流查询", "退货退款怎么申请", "发票", "人工客服"}) {
          // Each tag goes into the array as a string of dumped JSON, not as a nested object.
          data.push_back(Json{{"text", t}, {"bgColor", ""}}.dump());
        }
        const std::string text = "请选择您要咨询的问题 " + n + "：";
        auto model = OvraMessageTextTagModel::modelWithContent({{"text", text}, {"data", data}});
        a.content = model;
        row.measures.push_back({text, w, r16});
        // The model is shared with the row's content, so both sides work from the same tags; the
        // empty text is a placeholder.
        row.measures.push_back({"", w, r16, Measure::Tags, model});
        break;
      }
      case 10:
        a.type = std::string(TypeInvestigation);
        a.isSender = false;
        a.content = settings;
        a.extra = std::string(R"({"alreadyInvestigation":"0"})");
        row.measures.push_back({"感谢您的咨询，请对本次服务进行评价", s - 32 - 20, r13});
        break;
      default:
        a.type = std::string(TypeCommodityCardDetails);
        a.content = KoxCommodityCardMessage::cardWithJson(
            {{"description", "d" + n}, {"extraInfo", {"订单号 " + n, "物流 顺丰"}}});
        break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Adding up the heights and testing the sum keeps the compiler from dropping the work. A sum that
// is not positive returns -1 in place of a time.
double layoutAll(const std::vector<Row>& rows) {
  const auto t0 = BenchClock::now();
  double sink = 0;
  for (const Row& row : rows) sink += NoxMessageHelper::createMessageFrame(row.args)->cellHight;
  const double ms = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
  return sink > 0 ? ms : -1;
}

double measureAll(const std::vector<Row>& rows) {
  const auto t0 = BenchClock::now();
  double sink = 0;
  // Fetched once inside the timed part, while textTags runs again for each Tags measure, so
  // turning the model into tags counts as measuring time.
  const auto config = KoxMessageFrame::textTagCloudConfig();
  for (const Row& row : rows) {
    for (const Measure& m : row.measures) {
      switch (m.kind) {
        case Measure::Size:
          // An element without text adds nothing and skips the engine call.
          sink += m.text.empty()
                      ? 0
                      : KitTextEngine::sizeWithMaxWidth(m.text, m.width, m.font).height();
          break;
        case Measure::TitleWidth:
          sink += kit::stringext::contentWidthWithFont(m.text, m.font, m.width);
          break;
        case Measure::TitleHeight:
          sink += kit::stringext::contentHeightWithFont(m.text, m.font, m.width);
          break;
        case Measure::Tags:
          sink += platform::TagCloudView::contentHeight(KoxMessageFrame::textTags(*m.tags), config,
                                                        m.width);
          break;
      }
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
  return sink > 0 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  ovra::platform::testing::TempDir sandbox;
  ovra::test::UiTestDriver ui(QSizeF(375, 812));
  auto info = OvraKitCustomInfo::shareCustomInfo();
  // These switches are set before the first layout, so the warm-up and all timed passes run under
  // the same settings.
  info->Chat_visitor_portrait_enable = true;
  info->Chat_ovraRobot_portrait_enable = true;
  info->Chat_ovraRobotName_enable = true;
  // Thumbnails of the video rows, as the chat screen stores them.
  auto& store = NoxMediaManager::sharedManager();
  for (int i = 0; i < 20; ++i) {
    // Widths of 90 to 109 give each still its own proportions. A new QImage has uninitialised
    // pixels, hence the fill.
    QImage still(90 + i, 160, QImage::Format_RGB32);
    still.fill(Qt::darkCyan);
    (void)store.saveVideoImage(platform::Image(still), "clip" + std::to_string(i) + ".jpg");
  }
  std::vector<Row> rows = mixedRows((sandbox.path() / "remote").string());
  // 600 rows are 50 full cycles, so each kind stays equally represented. The cut comes after
  // mixedRows has built all 10,000.
  if (smoke) rows.resize(600);
  const int runs = smoke ? 1 : kRuns;
  (void)layoutAll(rows);  // warm fonts and the emoji catalogue for both sides
  (void)measureAll(rows);
  std::vector<double> layout, measure;
  for (int i = 0; i < runs; ++i) {
    layout.push_back(layoutAll(rows));
    measure.push_back(measureAll(rows));
  }
  // Setting the variable to any value, even an empty one, prints a single timing per kind, not a
  // median. Kinds 4 and 11 have no measures, so their measuring column shows -1.00.
  if (std::getenv("KIT_LAYOUT_BENCH_KINDS")) {
    for (int kind = 0; kind < 12; ++kind) {
      std::vector<Row> some;
      // Stepping by 12 picks out one kind only while row i still sits at index i; reordering the
      // rows would mix the kinds.
      for (std::size_t i = static_cast<std::size_t>(kind); i < rows.size(); i += 12)
        some.push_back(rows[i]);
      std::printf("kind %2d (%s): factory %.2f ms, measuring %.2f ms\n", kind,
                  some.front().args.type.c_str(), layoutAll(some), measureAll(some));
    }
  }
  const double l = median(layout), m = median(measure);
  const double ratio = m > 0 ? l / m : 0;
  std::printf("%zu mixed rows, median of %d runs\n", rows.size(), runs);
  std::printf("frame factory (layout):     %.3f ms\n", l);
  std::printf("text engine alone:          %.3f ms\n", m);
  std::printf("factory / measuring ratio:  %.3f (allowed %.1f)\n", ratio, kAllowedRatio);
  // A smoke run fails only if a median is negative, the -1 of a pass whose heights did not add up
  // to more than zero.
  if (smoke) return l >= 0 && m >= 0 ? 0 : 1;
  // Medians of 115 ms and 100 ms give 1.15 and exit code 0; 130 ms against 100 ms gives 1.3 and
  // exit code 1.
  return ratio <= kAllowedRatio ? 0 : 1;
}
