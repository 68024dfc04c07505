// Pictures of every row kind on both sides for people to look at: a test-side painter draws
// each rectangle of the row's layout and puts the measured text into its text rectangle, so
// a clipped text or an overlapping part shows at a glance. Structural checks stay in the
// layout tests; these only assert that every picture was written.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionTabBarFrameModel.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TagCloudView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;
using platform::View;

// Renders a list of sample rows, each once as the visitor's and once as the other side's, and
// saves a picture of each. The test walks samples(), and drawRow() turns a sample into row
// arguments, has the fixtures lay out a KoxMessageFrame and puts a RowCanvas under labels placed
// at that frame's rectangles. The canvas and drawRow() each choose what to show from the row's
// type, so a new full-width or notice type has to be added in both. The views share one root,
// which must be emptied between pictures.
struct Part {
  const char* name;
  QRectF rect;
  QColor colour;
};

// Outlines of the row's rectangles, with their names, over filled bubble, avatar and picture.
class RowCanvas : public View {
 public:
  // f_ refers into the frame that keep_ holds, so keep_ has to stay declared before f_ and the
  // frame must not be null.
  RowCanvas(std::shared_ptr<const KoxMessageFrame> frame, bool sender)
      : View(QRectF()), keep_(std::move(frame)), f_(*keep_), sender_(sender) {}
  // Paints back to front: background, card or bubble, avatar, pictures, quote, and the outlines
  // last so that no fill covers them.
  void draw(QPainter& p) override {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, bounds().width(), f_.cellHight), QColor(250, 250, 250));
    p.setPen(QPen(QColor(200, 120, 0), 1, Qt::DashLine));
    // The dashed line marks the row's bottom edge, so a part that reaches past the row's height is
    // seen crossing it.
    p.drawLine(QPointF(0, f_.cellHight), QPointF(bounds().width(), f_.cellHight));
    const std::string& type = f_.model()->message->type;
    // Narrower than the flag of the same name in drawRow(), which counts the notices as well; here
    // they have a flag of their own because they get no card.
    const bool fullWidth = type == TypeInvestigation || type == TypeCommodityCard;
    // Notices are a centred line: their cells draw no avatar, name or send state.
    const bool notice = type == TypeRevoke || type == TypeEventQueue || type == TypeSystem;
    if (fullWidth) {
      // These cells draw a card across the row instead of a bubble beside the avatar.
      p.setPen(QPen(QColor(190, 190, 190), 1));
      p.setBrush(Qt::white);
      // Inset by 16 at the sides and 4 above and below: a bubble height of 100 gives a card from y
      // 4 to y 96. drawRow() places the commodity card's contents by the same rectangle.
      p.drawRoundedRect(QRectF(16, 4, bounds().width() - 32, f_.bubbleViewF.height() - 8), 8, 8);
    }
    if (!f_.headImageViewF.isEmpty() && !fullWidth && !notice) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(176, 196, 222));
      p.drawEllipse(f_.headImageViewF);
    }
    if (f_.bubbleViewF.width() > 0 && f_.bubbleViewF.height() > 0) {
      p.setPen(QPen(QColor(190, 190, 190), 1));
      p.setBrush(sender_ ? QColor(205, 230, 255) : Qt::white);
      p.drawRoundedRect(f_.bubbleViewF, 6, 6);
    }
    for (const QRectF& pic : {f_.picViewF, f_.custPictureF, f_.custFilePictureF}) {
      if (pic.isEmpty()) continue;
      QLinearGradient g(pic.topLeft(), pic.bottomRight());
      g.setColorAt(0, QColor(143, 179, 217));
      g.setColorAt(1, QColor(90, 130, 180));
      p.fillRect(pic, g);
    }
    if (!f_.repliedMessageViewF.isEmpty()) {
      p.fillRect(f_.repliedMessageViewF, QColor(238, 238, 238));
    }
    QFont small = platform::FontAliases::shared().systemFont(7);
    p.setFont(small);
    for (const Part& part : parts()) {
      // isEmpty() is true when either side is zero, so the width test decides: a part 80 wide and
      // 0 high is still drawn, as a flat line that shows its height is missing, while one without
      // width is skipped.
      if (part.rect.isEmpty() && part.rect.width() <= 0) continue;
      const std::string_view name(part.name);
      if ((fullWidth || notice) && name == "name") continue;
      if (notice && (name == "activity" || name == "unRead")) continue;
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(part.colour, 1));
      p.drawRect(part.rect);
    }
  }
  // Used by draw() for the outlines and by drawRow() for the legend, which keeps their colours
  // alike. draw() compares some of these names to leave parts out, so renaming "name", "activity"
  // or "unRead" here means changing it there too.
  std::vector<Part> parts() const {
    return {{"topTime", f_.topTimeViewF, Qt::gray},
            {"name", f_.headNameF, Qt::darkGray},
            {"chatLabel", f_.chatLabelF, Qt::red},
            {"activity", f_.activityF, Qt::darkYellow},
            {"unRead", f_.unReadLabelF, Qt::magenta},
            {"voiceIcon", f_.voiceIconF, Qt::darkGreen},
            {"duration", f_.durationLabelF, Qt::darkGreen},
            {"redView", f_.redViewF, Qt::red},
            {"auditStatus", f_.aduitStatusViewF, Qt::darkMagenta},
            {"auditApproved", f_.aduitApprovedViewF, Qt::darkMagenta},
            {"auditRejected", f_.aduitRejectedViewF, Qt::darkMagenta},
            {"robotCombination", f_.robotCombinationF, Qt::darkCyan},
            {"custShareTitle", f_.custShareTitleF, Qt::blue},
            {"custTitle", f_.custTitleF, Qt::blue},
            {"custContent", f_.custContentF, Qt::darkBlue},
            {"custFileName", f_.custFileNameF, Qt::blue},
            {"custFileTypeDesc", f_.custFileTypeDescF, Qt::darkBlue},
            {"custFileTime", f_.custFileTimeF, Qt::blue},
            {"richTextContent", f_.richTextContentF, Qt::darkRed},
            {"repliedMessageView", f_.repliedMessageViewF, Qt::darkGray},
            {"textTagBubble", f_.textTagBubbleViewF, Qt::darkRed},
            {"textTagView", f_.textTagViewF, Qt::darkCyan}};
  }

 private:
  std::shared_ptr<const KoxMessageFrame> keep_;  // drawn after the test body's frame is gone
  const KoxMessageFrame& f_;
  bool sender_;
};

// One row to picture. text is handed to the row arguments as the content first; fill, when there
// is one, then changes the arguments and may replace that content with a model.
struct Sample {
  std::string_view type;
  std::function<void(NoxMessageHelper::FrameArgs&)> fill;
  std::string text;  // what the row's text rectangle shows
  double fontSize = 16;
};

class RowScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is shared by the whole process, so what an earlier test left in it could
    // otherwise show up in these rows.
    NoxMediaManager::sharedManager().resetForTesting();
    ui.root().setBackgroundColor(QColor(237, 237, 237));
  }
  // The survey options are static state too: the test sets one with a star value of 2, and this
  // puts back an empty list for the tests that follow.
  void TearDown() override {
    (void)OvraGetInvestigationInfoModel::updateWithResult({{"options", Json::array()}});
  }

  // The parent view owns the label; the returned pointer is there for callers that go on to set
  // alignment or a border.
  platform::Label* label(View& in, const QRectF& rect, const QString& text, const QFont& font,
                         QColor colour = QColor(40, 39, 36)) {
    auto* l = in.addSubview(std::make_unique<platform::Label>(rect));
    l->setText(text);
    l->setFont(font);
    l->setTextColor(colour);
    l->setNumberOfLines(0);
    return l;
  }

  // For message text: the string comes from KitTextEngine and breaks at any character, unlike
  // label(), which takes plain text for the captions and fixed words.
  void chatText(View& in, const QRectF& rect, const std::string& text, const QFont& font) {
    auto* l = in.addSubview(std::make_unique<platform::RichLabel>(rect));
    l->setAttributedText(KitTextEngine::measuredText(text, font));
    l->setNumberOfLines(0);
    l->setLineBreakMode(platform::LineBreakMode::CharWrap);
  }

  // Expects an empty root, since the caption, the row and the legend are all added to it. The
  // order matters at the start: showTime is switched on, fill may switch it off again, and only
  // then is the frame laid out from the final arguments.
  void drawRow(const Sample& sample, bool sender) {
    auto a = test::rowArgs(sample.type, std::string(sample.text), sender);
    a.showTime = true;
    // Samples written with {} have no function here, and calling an empty std::function throws.
    if (sample.fill) sample.fill(a);
    auto frame = test::row(a);
    const KoxMessageFrame& f = *frame;
    const std::string t0(sample.type);
    const double S = test::screenWidth();
    label(ui.root(), QRectF(12, 52, S - 24, 20),
          QString::fromStdString(std::string(sample.type) + (sender ? " · 访客" : " · 客服")),
          platform::FontAliases::shared().systemFont(12), Qt::darkGray);
    // The row starts at 80, below the caption that ends at 72. Frame rectangles count from the
    // row's own corner, so everything placed by them goes into rowView and not into the root.
    auto* rowView = ui.root().addSubview(std::make_unique<View>(QRectF(0, 80, S, f.cellHight)));
    // Added before the labels, because its background is opaque and would hide anything beneath
    // it.
    auto* canvas = rowView->addSubview(std::make_unique<RowCanvas>(frame, sender));
    // One point taller than the row, which leaves room for the dashed line at its bottom edge.
    canvas->setFrame(QRectF(0, 0, S, f.cellHight + 1));
    label(*rowView, f.topTimeViewF, "12:30", platform::FontAliases::shared().systemFont(12),
          Qt::gray)
        ->setTextAlignment(platform::TextAlignment::Center);
    const bool fullWidth = t0 == TypeInvestigation || t0 == TypeCommodityCard || t0 == TypeRevoke ||
                           t0 == TypeEventQueue || t0 == TypeSystem;
    if (!f.headNameF.isEmpty() && !fullWidth) {
      label(*rowView, f.headNameF, sender ? "访客" : "客服小王", test::regular(12), Qt::gray)
          ->setTextAlignment(sender ? platform::TextAlignment::Right
                                    : platform::TextAlignment::Left);
    }
    const auto& record = *f.model()->message;
    const std::string shown = record.contentText();
    const std::string t(sample.type);
    if (t == TypeSystem) {
      const QFont font = platform::FontAliases::shared().systemFont(12);
      // This row's text rectangle is built here and not taken from the frame. Width and font must
      // be the same for measuring and for drawing, or the height would not fit the text.
      const double h = test::measured(shown, S - 40, font).height();
      label(*rowView, QRectF(20, 5, S - 40, h), QString::fromStdString(shown), font, Qt::gray)
          ->setTextAlignment(platform::TextAlignment::Center);
    } else if (t == TypeRevoke || t == TypeEventQueue) {
      // Revoked and queue rows both keep their line in chatLabelF; the queue row also has a link,
      // whose place is custTitleF.
      label(*rowView, f.chatLabelF, QString::fromStdString(shown), test::regular(12), Qt::gray)
          ->setTextAlignment(platform::TextAlignment::Center);
      if (t == TypeEventQueue) {
        label(*rowView, f.custTitleF, "留言", test::regular(12), QColor(16, 162, 243));
      }
    } else if (t == TypeCommodityCard || t == TypeCommodityCardDetails) {
      // The plain card spans the row and matches the one the canvas paints. The details card sits
      // in the bubble, so its origin and width come from the frame's content layout values.
      const QRectF card = t == TypeCommodityCard
                              ? QRectF(16, 4, S - 32, f.bubbleViewF.height() - 8)
                              : QRectF(f.contentViewLeftLayout, f.contentViewTopLayout,
                                       f.contentViewWidthLayout, f.bubbleViewF.height());
      auto* pic =
          rowView->addSubview(std::make_unique<View>(QRectF(card.x() + 10, card.y() + 10, 64, 64)));
      pic->setBackgroundColor(QColor(143, 179, 217));
      // The text column starts at 84: 10 of margin, the 64 wide picture and 10 of gap. Taking 94
      // off the width leaves 10 at the right, so a card 343 wide has 249 for text. The words are
      // typed in here and not read from the record; keep them in step with the card in samples().
      label(*rowView, QRectF(card.x() + 84, card.y() + 10, card.width() - 94, 22), "无线降噪耳机",
            test::regular(15));
      label(*rowView, QRectF(card.x() + 84, card.y() + 34, card.width() - 94, 18),
            "主动降噪 · 30 小时续航", test::regular(12), Qt::gray);
      label(*rowView, QRectF(card.x() + 84, card.y() + 56, 80, 20), "¥899", test::regular(15),
            QColor(230, 60, 40));
      if (t == TypeCommodityCard) {
        // Starting 70 from the right edge with a width of 60 leaves the same margin of 10 as on
        // the left.
        label(*rowView, QRectF(card.right() - 70, card.y() + 56, 60, 24), "发送", test::regular(14),
              QColor(16, 162, 243))
            ->setTextAlignment(platform::TextAlignment::Center);
      } else {
        // The extra lines begin under the commodity part and step by 21, so with a part 84 high
        // they start at 84 and 105 below the card's top.
        double y = card.y() + f.commodityViewHeightLayout;
        for (const char* line : {"订单号 20260301", "物流 顺丰"}) {
          label(*rowView, QRectF(card.x() + 10, y, card.width() - 20, 21), line, test::regular(12),
                Qt::gray);
          y += 21;
        }
      }
    } else if (t == TypeInvestigation) {
      const double x = 26;
      label(*rowView, QRectF(x, 16, S - 52, f.satisfactionTitleHeight),
            "感谢您的咨询，请对本次服务进行评价", test::regular(13));
      // 12 under the title, which itself starts at 16: a title 20 high puts the stars at 48.
      const double starsY = 16 + f.satisfactionTitleHeight + 12;
      // Stars below the selected count are filled; with a count of 2, indexes 0 and 1 are solid
      // and the other three hollow.
      for (int i = 0; i < 5; ++i) {
        label(*rowView,
              QRectF(16 + i * f.satisfactionStarWidth, starsY, f.satisfactionStarWidth, 36),
              i < f.satisfactionSelectStar ? "★" : "☆", test::regular(24), QColor(255, 170, 0))
            ->setTextAlignment(platform::TextAlignment::Center);
      }
      const char* tags[] = {"态度好", "回复快", "专业", "耐心"};
      // The frame decides how many chips there are; the remainder keeps the index inside the four
      // words, so a fifth chip would show the first word again.
      for (std::size_t i = 0; i < f.tabBarFrame.size(); ++i) {
        // Hides the outer t, the row type, inside this loop. Its x and y count from the chip area,
        // which begins 16 in and right under the 36 high stars.
        const auto& t = *f.tabBarFrame[i];
        auto* chip = label(*rowView, QRectF(16 + t.x, starsY + 36 + t.y, t.w, t.h), tags[i % 4],
                           test::regular(13), QColor(16, 162, 243));
        chip->setTextAlignment(platform::TextAlignment::Center);
        chip->setBorderColor(QColor(16, 162, 243));
        chip->setBorderWidth(1);
        chip->setCornerRadius(15);
      }
    } else if (t == TypeTextTag) {
      auto tags = record.contentAs<OvraMessageTextTagModel>();
      // The text comes from the tag model that the sample's fill stored as content, so the
      // sample's own text stays empty.
      chatText(*rowView, f.chatLabelF, tags->text, test::regular(16));
      // Built from the frame's own configuration, so the tags wrap the way the frame reckoned when
      // it sized textTagViewF.
      auto* cloud = rowView->addSubview(
          std::make_unique<platform::TagCloudView>(KoxMessageFrame::textTagCloudConfig()));
      cloud->setFrame(f.textTagViewF);
      cloud->setTags(KoxMessageFrame::textTags(*tags));
    } else if (t == HuvRichText) {
      stackRich(*rowView, *record.contentListOf<RichTextMessage>(), f.richTextContentF.topLeft());
      if (!f.repliedMessageViewF.isEmpty()) {
        // The quoted text's rectangle is relative to the quote box. Content at (10, 34) in a box
        // at (60, 100) belongs at (70, 134) in the row.
        const QRectF inner = f.repliedMessageContentF.translated(f.repliedMessageViewF.topLeft());
        label(*rowView,
              QRectF(f.repliedMessageViewF.x() + 10, f.repliedMessageViewF.y() + 10,
                     f.repliedMessageViewF.width() - 20, 20),
              "小王:", test::regular(13), Qt::darkGray);
        // Trimmed to the quote box, so a long quotation cannot run over the parts below it.
        label(*rowView, inner.intersected(f.repliedMessageViewF),
              QString::fromStdString(f.repliedMessageContent), test::regular(13), Qt::darkGray);
      }
    } else if (t == TypeRobotCombination) {
      // Elements are stacked by their laid-out heights. y moves on after each one, drawn or not,
      // so an element of another kind leaves a gap and the later ones keep their places.
      double y = f.robotCombinationF.y();
      for (const auto& e : *record.contentListOf<CombinationMessage>()) {
        const QRectF box(f.robotCombinationF.x(), y, e->contentF.width, e->contentF.height);
        // An element with rich text is drawn part by part; otherwise, question heights mark it as
        // a question list with a title.
        if (e->type == "5" && e->richTextMessage) {
          stackRich(*rowView, e->richTextMessage->elements, box.topLeft());
        } else if (!e->hotSubIssueH.empty()) {
          label(*rowView, f.hotIssueTitleF.translated(box.topLeft()),
                QString::fromStdString(e->text),
                platform::FontAliases::shared().font("PingFangSC-Medium", 16));
          double ey = box.y() + 24 + f.hotIssueTitleF.height();
          // Only the selected page of questions is shown. hotSubIssueH must belong to that same
          // page, since both are read with one index.
          const Json page = KoxMessageFrame::getSubIssueItem(e->cards, e->selectPageData);
          for (std::size_t i = 0; i < e->hotSubIssueH.size(); ++i) {
            label(*rowView, QRectF(box.x(), ey, box.width(), e->hotSubIssueH[i]),
                  QString::fromStdString(page[i].get<std::string>()), test::regular(14),
                  QColor(16, 120, 200));
            ey += e->hotSubIssueH[i];
          }
        }
        y += e->contentF.height;
      }
    } else if (t == TypeRobotCombinationList || t == TypeRobotSelectCombination) {
      label(*rowView, f.custShareTitleF, QString::fromStdString(f.model()->combinationTitle),
            test::regular(16));
    } else if (t == TypeCustomFile) {
      label(*rowView, f.custFileTypeDescF, "季度报告.pdf", test::regular(15));
      label(*rowView, f.custFileNameF, "1.2MB", test::regular(12), Qt::gray);
    } else if (t == TypeCustom && !f.custShareTitleF.isEmpty()) {
      // Reached only when the frame laid out a share title. A custom row without one goes on to
      // the last branch, which shows the text for an ended call.
      label(*rowView, f.custShareTitleF, "分享一个链接", test::regular(15));
      label(*rowView, f.custTitleF, "新品上市", test::regular(13));
      label(*rowView, f.custContentF, "限时八折，点击查看详情", test::regular(12), Qt::gray);
    } else if (t == TypeVoice) {
      // Fixed text for the sample's voiceDuration of 6000; change the two together.
      label(*rowView, f.durationLabelF, "6\"", platform::FontAliases::shared().systemFont(14));
    } else if (!f.chatLabelF.isEmpty() && t != TypeCustomFile) {
      const std::string text =
          t == TypeCustom ? kitUtils::transferStopAction("hangup", sender, 65) : shown;
      chatText(*rowView, f.chatLabelF, text, test::regular(sample.fontSize));
    }
    // Legend of the outlined parts.
    double ly = 80 + f.cellHight + 16;
    // Never added to a view: it exists so that the legend can read the names and colours that
    // draw() uses. The list starts 16 below the row and takes 14 for each entry.
    RowCanvas probe(frame, sender);
    for (const Part& part : probe.parts()) {
      // Goes by the rectangle alone, not by the row type as draw() does, and leaves out parts of
      // zero height as well.
      if (part.rect.isEmpty()) continue;
      label(ui.root(), QRectF(16, ly, S - 32, 14), QString(part.name),
            platform::FontAliases::shared().systemFont(10), part.colour);
      ly += 14;
    }
  }

  // Stacks rich text parts downwards from origin, which is in the coordinates of in. It measures
  // nothing itself, so the contentF of each element must already be laid out; it serves both the
  // rich text row and the robot answer.
  void stackRich(View& in, const std::vector<std::shared_ptr<RichTextMessage>>& elements,
                 QPointF origin) {
    double y = origin.y();
    for (const auto& e : elements) {
      const QRectF r(origin.x(), y, e->contentF.width, e->contentF.height);
      // Pictures and videos become flat blocks of their laid-out size, so nothing has to be
      // loaded; links and other kinds are drawn as text.
      if (e->type == "img" || e->type == "video") {
        auto* pic = in.addSubview(std::make_unique<View>(r));
        pic->setBackgroundColor(QColor(143, 179, 217));
      } else {
        chatText(in, r, e->content, test::regular(16));
      }
      y += e->contentF.height;
    }
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
};

// The functions capture their shared pointers by value, so the quote, the answer and the card live
// on after this returns. They are built once, and both sides of a row use the same objects.
std::vector<Sample> samples() {
  const auto quoted = std::make_shared<RepliedMessageModel>();
  quoted->messageType = 1;
  quoted->content = "请问这个商品有现货吗？";
  const auto rich = RichTextMessage::initMessageWithContent(
      "<p>您好，退货请在订单页点击<a href=\"https://h/r\">申请退货</a>。</p><img "
      "src=\"https://h/a.png\"/><p>如有疑问请随时联系我们[微笑]</p>");
  Json questions = Json::array({"如何申请退货？", "发票怎么开？", "多久可以发货？",
                                "可以修改收货地址吗？", "支持哪些支付方式？", "会员有什么权益？"});
  // Two elements, one for each way drawRow() draws an answer: type "5" with rich text, then a
  // titled list of six questions.
  auto answer = test::robotAnswer(
      Json::array({{{"type", "5"}, {"text", "<p>您好，我是智能助手，请问有什么可以帮您？</p>"}},
                   {{"type", "15"}, {"text", "猜你想问"}, {"cards", questions}}}));
  auto card =
      KoxCommodityCardMessage::cardWithJson({{"subTitle", "无线降噪耳机"},
                                             {"description", "主动降噪 · 30 小时续航"},
                                             {"price", "¥899"},
                                             {"extraInfo", {"订单号 20260301", "物流 顺丰"}}});
  return {
      {TypeText, {}, "您好，请问订单 12345 什么时候发货？我已经等了三天了[微笑]"},
      {TypeUnsupport, {}, "x"},
      {TypeTextTag,
       [](auto& a) {
         a.content = test::tagModel("请选择您要咨询的问题：", {"物流查询", "退货退款怎么申请",
                                                               "发票", "人工客服", "修改地址"});
       },
       ""},
      {TypePic,
       [](auto& a) {
         a.picSize = {1000, 750};
       },
       ""},
      {TypeVideo,
       [](auto& a) {
         a.picSize = {90, 160};
       },
       ""},
      {TypeVoice, [](auto& a) { a.voiceDuration = 6000; }, ""},
      {TypeFile, {}, ""},
      {TypePicText, {}, ""},
      {TypeCustomFile, {}, R"({"fileName":"季度报告.pdf"})"},
      {TypeCustom, {}, R"({"title":"分享一个链接"})"},
      {HuvRichText,
       [rich, quoted](auto& a) {
         a.content = rich->elements;
         a.extra = quoted;
       },
       ""},
      {TypeRobotCombination, [answer](auto& a) { a.content = answer; }, ""},
      {TypeRobotCombinationList, {}, R"({"text":"为您推荐以下商品","cards":[{},{},{}]})"},
      {TypeRobotSelectCombination, {}, R"({"text":"请选择话题"})"},
      {TypeRobotWelcome, {}, ""},
      {TySystomCombination, {}, ""},
      {TypeSystem, [](auto& a) { a.showTime = false; }, "客服 小王 已接入，很高兴为您服务", 11},
      {TypeRevoke,
       [](auto& a) {
         a.originalType = "text";
         a.sendTime = static_cast<double>(platform::nowMillis());
       },
       "刚才那句话"},
      {TypeEventQueue, {}, "您前面还有 3 位访客在排队，请耐心等待"},
      {TypeCommodityCard,
       [card](auto& a) {
         a.content = card;
         // The card is drawn at a fixed 4 from the row's top, with no regard to a time line, so
         // this row goes without one.
         a.showTime = false;
       },
       ""},
      {TypeCommodityCardDetails, [card](auto& a) { a.content = card; }, ""},
      {TypeInvestigation,
       [](auto& a) {
         // The chip sizes follow from these words, while drawRow() writes its own copy of them
         // into the chips. Keep both lists equal and in the same order.
         a.content = test::surveySettings(5, true, {"态度好", "回复快", "专业", "耐心"});
         a.extra = std::string(R"({"alreadyInvestigation":"1"})");
         a.showTime = false;
       },
       ""},
  };
}

// The switches and survey options are set before the first row is built, because the layout
// happens inside drawRow().
TEST_F(RowScreensTest, EveryRowKindOnBothSides) {
  test::ScopedSwitches on({true, true, true, true});
  (void)OvraGetInvestigationInfoModel::updateWithResult(
      {{"options", Json::array({{{"star", 2}}})}});
  for (const Sample& sample : samples()) {
    for (bool sender : {true, false}) {
      // Walks a copy of the list, since removing a view changes the root's own list during the
      // loop.
      for (View* v : std::vector<View*>(ui.root().subviews())) v->removeFromSuperview();
      drawRow(sample, sender);
      // Type and side together name the picture, so a second sample of the same type would need
      // something more to tell it apart.
      const QString state =
          QString::fromStdString(std::string(sample.type)) + (sender ? "-visitor" : "-other");
      // A failed picture is reported by name and the loop goes on to the remaining ones.
      EXPECT_TRUE(ui.saveScreenshot("rows", state)) << state.toStdString();
    }
  }
}

}  // namespace
}  // namespace ovra
