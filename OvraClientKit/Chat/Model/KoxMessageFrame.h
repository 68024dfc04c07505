// The layout model of one chat row: every rectangle its cell needs, the row height and the
// row's texts laid out, computed for a width (the table's) from the row type, the side of the
// conversation, four look-and-feel switches and the texts themselves. It is laid out when the
// model is set (the content changed) and again only when the width or a switch changes;
// cells copy the rectangles and show the texts as they are, and measure nothing. What is
// past a row cap (KoxRowLimits) is left out and the row says it was cut.
//
//   auto frame = std::make_shared<KoxMessageFrame>();
//   frame->setModel(model);            // lays the row out for the last width, the screen's first
//   frame->layoutForWidth(500);        // the table is 500 wide now
//   double height = frame->cellHight;
//   frame->messageText()->showIn(*label);
#pragma once

#include <QRectF>
#include <QSizeF>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/TagCloudView.h"

namespace ovra {

class CombinationMessage;
class KoxCustomRowContent;
class KoxMessageModel;
class KoxRowText;
class OvraMessageTextSubTagModel;
class RichTextMessage;
class OvraMessageTextTagModel;
class OvraSatisfactionTabBarFrameModel;

class KoxMessageFrame {
 public:
  // --- Layout constants shared with the cells -------------------------------------------
  static constexpr double kTimeLineHeight = 20;
  static constexpr double kNameBand = 22;
  static constexpr double kCellMargin = 10;
  static constexpr double kHeadToBubble = 8;
  static constexpr double kTimeShowLength = 135;
  static constexpr std::size_t kMaxTextTags = 8;
  static constexpr std::size_t kHotIssuePageSize = 5;

  double cellHight = 0;
  QRectF topTimeViewF;
  QRectF headImageViewF;
  QRectF headNameF;
  QRectF topViewF;
  QRectF bubbleViewF;
  QRectF chatLabelF;
  QRectF activityF;
  QRectF retryButtonF;
  QRectF unReadLabelF;
  QRectF picViewF;
  QRectF voiceIconF;
  QRectF durationLabelF;
  QRectF redViewF;
  QRectF aduitStatusViewF;
  QRectF aduitApprovedViewF;
  QRectF aduitRejectedViewF;
  QRectF robotCombinationF;
  QRectF custShareTitleF;
  QRectF custTitleF;
  QRectF custPictureF;
  QRectF custContentF;
  QRectF custFileNameF;
  QRectF custFileTypeDescF;
  QRectF custFilePictureF;
  QRectF custFileTimeF;
  QRectF richTextContentF;
  QRectF repliedMessageViewF;
  QRectF repliedMessageContentF;
  std::string repliedMessageContent;
  QRectF hotIssueTitleF;
  QRectF textTagBubbleViewF;
  QRectF textTagViewF;
  double uploadProgress = 0;
  double commodityViewHeightLayout = 0;
  double contentViewTopLayout = 0;
  double contentViewWidthLayout = 0;
  double transportDetailsHeightLayout = 0;
  double contentViewLeftLayout = 0;
  bool foldAndUnfold = false;
  double satisfactionTitleHeight = 0;
  double satisfactionStarWidth = 0;
  std::int64_t satisfactionSelectStar = 0;
  std::int64_t satisfactionSelectStarTagHeight = 0;
  std::vector<std::shared_ptr<OvraSatisfactionTabBarFrameModel>> tabBarFrame;
  std::vector<std::string> tabBarSelect;  // kept across layouts
  // The survey's answer is on its way: the row takes no other (written by the row).
  bool satisfactionSubmitting = false;

  KoxMessageFrame();
  ~KoxMessageFrame();
  KoxMessageFrame(const KoxMessageFrame&) = delete;
  KoxMessageFrame& operator=(const KoxMessageFrame&) = delete;

  // Stores the model and lays the row out (again) for the width it was last laid out for, the
  // main screen's width before any; rectangles the row kind does not compute keep their values.
  void setModel(std::shared_ptr<KoxMessageModel> model);
  const std::shared_ptr<KoxMessageModel>& model() const { return model_; }
  // Lays the row out again for a table of the given width (points; <= 0 keeps the current
  // one) when that width or a look-and-feel switch differs from the last layout's.
  void layoutForWidth(double width);
  // The width the row is laid out for.
  double layoutWidth() const;

  // --- Texts laid out with the row (cells show them as they are) ------------------------
  // The message text of text, tagged-text, unsupported, recall and system rows; null for other
  // kinds.
  std::shared_ptr<const KoxRowText> messageText() const;
  // The time line over a row that shows its time (made again on another day, as "昨天" or a
  // weekday replaces the hour); null for a row without one.
  std::shared_ptr<const KoxRowText> timeText() const;
  // The text of a text, link or table-row element the row shows (rich-text rows and the
  // rich-text elements of robot answers); null for any other element.
  std::shared_ptr<const KoxRowText> elementText(const RichTextMessage& element) const;
  // The elements the row shows, in order: those of its content up to the row caps.
  const std::vector<std::shared_ptr<RichTextMessage>>& shownRichElements() const {
    return shownRich_;
  }
  const std::vector<std::shared_ptr<CombinationMessage>>& shownAnswerElements() const {
    return shownAnswer_;
  }
  // The parts of a robot answer's rich-text element the row shows.
  const std::vector<std::shared_ptr<RichTextMessage>>& shownPartsOf(
      const CombinationMessage& element) const;
  // The row left out what is past a row cap; cutNoticeF holds the line that says so.
  bool isCut() const { return cut_; }
  QRectF cutNoticeF;
  std::shared_ptr<const KoxRowText> cutNoticeText() const;
  // The plain text a row of a kind without its own cell shows.
  const std::string& plainText() const;
  // What a customize row shows, read once from its content (null for other kinds).
  const std::shared_ptr<const KoxCustomRowContent>& customContent() const { return customContent_; }

  // Work done by every layout since the process started: elements and texts laid out, and
  // the UTF-16 units of those texts. Grows with what rows show, never with what they cut.
  struct LayoutWork {
    std::uint64_t elements = 0;
    std::uint64_t texts = 0;
    std::uint64_t textUnits = 0;
  };
  static LayoutWork layoutWork();

  // The numbers the notice layouts (recall, queue) are given.
  struct NoticeMetrics {
    double bubblePadding = 10;
    double cellMinW = 20;  // 6 on the other side
    double topViewH = 0;
    double headToBubble = 8;
    double topTimeViewH = 0;
    double arrowWidth = 0;
    double topViewToBubbleH = 0;  // the name band
    double cellMargin = 10;
    double timeShowLength = 135;
  };
  void revokeMessageFrameWithModel(const KoxMessageModel& model, const NoticeMetrics& metrics);
  void queueMessageFrameWithModel(const KoxMessageModel& model, const NoticeMetrics& metrics);

  // A display size for a picture of the given size (the photo viewer's rule).
  static QSizeF handleImage(QSizeF size);
  // The page of at most five entries starting at page x 5 (a list of five or fewer whole; a
  // page past the end gives the first page).
  static platform::Json getSubIssueItem(const platform::Json& items, std::int64_t selectPage);
  // The text of a hot-issue question, which a tap on it sends: a string as it is, else the
  // first text field of an object ("" for anything else).
  static std::string hotIssueEntryText(const platform::Json& entry);
  // What a hot-issue question shows and is measured by: its text up to
  // KoxRowLimits::kMaxHotIssueQuestionUnits UTF-16 units.
  static std::string hotIssueShownText(const platform::Json& entry);
  // The title a hot-issue panel shows: its text (up to the same cap), or "猜你想问" when that
  // is blank.
  static std::string hotIssueTitle(const std::string& text);

  // The tag cloud of text-with-tags rows, shared by the layout and the row that draws it:
  // the cloud's set-up, one tag's style, and one tag's shown text.
  static platform::TagCloudView::Config textTagCloudConfig();
  static platform::TagCloudView::Style textTagStyle(const OvraMessageTextSubTagModel& tag);
  static std::string textTagContent(const std::string& text);
  // The first eight tags of a model, as the cloud shows them.
  static std::vector<platform::TagCloudView::Tag> textTags(const OvraMessageTextTagModel& model);

 private:
  friend class KoxElementLayout;
  friend class KoxRowTextBudget;
  friend class KoxSurveyLayout;
  friend class KoxSystemNoticeLayout;
  struct Context;
  void layoutCommonStart(Context& c);
  void placeBubble(Context& c, double width, double height, double topViewWidth = 26);
  void layoutText(Context& c, const std::string& text, double extraWidth = 0);
  void layoutTextTag(Context& c);
  void layoutPicture(Context& c);
  void layoutVideo(Context& c);
  void layoutVoice(Context& c);
  void layoutCustomFile(Context& c);
  void layoutCustom(Context& c);
  void layoutRichText(Context& c);
  void layoutRobotCombination(Context& c);
  void layoutRobotList(Context& c);
  void layoutRobotSelect(Context& c);
  void layoutNotice(const KoxMessageModel& model, const NoticeMetrics& metrics, bool queue);
  void layoutCommodityDetails(Context& c);
  void layoutInvestigation(Context& c);
  void layoutCommonEnd(Context& c);

  void layout();
  void layoutCutNotice(Context& c);
  std::shared_ptr<KoxRowText> makeMessageText() const;
  std::shared_ptr<KoxRowText> makeElementText(const RichTextMessage& element) const;
  std::shared_ptr<KoxRowText> makeTimeText() const;
  // Keeps a text made now within the budget of kept texts.
  void keepText() const;
  // What the texts the row keeps are reckoned to hold (KoxRowText::memoryCost).
  std::size_t textBytes() const;
  // The budget lets go of the texts; the geometry stays.
  void releaseTexts();
  static LayoutWork& work();

  std::shared_ptr<KoxMessageModel> model_;
  double width_ = 0;  // 0: the main screen's width
  double laidOutWidth_ = -1;
  std::uint64_t laidOutLook_ = 0;
  bool cut_ = false;
  std::vector<std::shared_ptr<RichTextMessage>> shownRich_;
  std::vector<std::shared_ptr<CombinationMessage>> shownAnswer_;
  std::map<const CombinationMessage*, std::vector<std::shared_ptr<RichTextMessage>>> shownParts_;
  // Units each shown text element may lay out (the message's text budget shared among them).
  std::map<const RichTextMessage*, std::size_t> elementUnits_;
  mutable std::shared_ptr<KoxRowText> messageText_;
  mutable std::map<const RichTextMessage*, std::shared_ptr<KoxRowText>> elementTexts_;
  mutable std::shared_ptr<KoxRowText> cutNotice_;
  mutable std::shared_ptr<KoxRowText> timeText_;
  mutable std::int64_t timeTextMadeAt_ = 0;  // ms since the epoch
  mutable std::int64_t timeTextCheckedAt_ = 0;
  mutable std::optional<std::string> plainText_;
  std::shared_ptr<const KoxCustomRowContent> customContent_;  // per model, not per width
  mutable std::optional<std::list<KoxMessageFrame*>::iterator> budgetEntry_;
  mutable std::size_t budgetBytes_ = 0;
};

}  // namespace ovra
