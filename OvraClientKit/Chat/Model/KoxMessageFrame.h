// The geometry of one chat row: every rectangle its cell needs and the row height, computed
// once when the row model is set (setModel) from the row type, the side of the conversation,
// the main screen's width, four look-and-feel switches and text measured through the kit's
// text engine. Cells only copy these rectangles; the chat table only reads cellHight.
//
//   auto frame = std::make_shared<KoxMessageFrame>();
//   frame->setModel(model);            // lays the row out
//   double height = frame->cellHight;
#pragma once

#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/TagCloudView.h"

namespace ovra {

class KoxMessageModel;
class OvraMessageTextSubTagModel;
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

  // Stores the model and lays the row out (again) for the width it was last laid out for, the
  // main screen's width before any; rectangles the row kind does not compute keep their values.
  void setModel(std::shared_ptr<KoxMessageModel> model);
  const std::shared_ptr<KoxMessageModel>& model() const { return model_; }
  // Lays the row out again for a table of the given width (points; <= 0 keeps the current one).
  void layoutForWidth(double width);
  // The width the row is laid out for.
  double layoutWidth() const;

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
  // The text a hot-issue question shows and is measured by: a string as it is, else the first
  // text field of an object ("" for anything else).
  static std::string hotIssueEntryText(const platform::Json& entry);
  // The title a hot-issue panel shows: its text, or "猜你想问" when that is blank.
  static std::string hotIssueTitle(const std::string& text);

  // The tag cloud of text-with-tags rows, shared by the layout and the row that draws it:
  // the cloud's set-up, one tag's style, and one tag's shown text.
  static platform::TagCloudView::Config textTagCloudConfig();
  static platform::TagCloudView::Style textTagStyle(const OvraMessageTextSubTagModel& tag);
  static std::string textTagContent(const std::string& text);
  // The first eight tags of a model, as the cloud shows them.
  static std::vector<platform::TagCloudView::Tag> textTags(const OvraMessageTextTagModel& model);

 private:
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

  std::shared_ptr<KoxMessageModel> model_;
  double width_ = 0;  // 0: the main screen's width
};

}  // namespace ovra
