/*
 * Adds up the height of a survey row from top to bottom and writes the frames its cell draws into
 * the message frame. The survey state picks a base height, the greeting adds its measured height,
 * and the chosen star picks which level's tags are placed in two columns. Each part adds to one
 * running total, which becomes the bubble's height at the end.
 */
#include "OvraClientKit/Chat/Model/KoxSurveyLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionStatusModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionTabBarFrameModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationOptionsModel.h"

namespace ovra {

void KoxSurveyLayout::layout(KoxMessageFrame& f, const KoxNoxMessage& record, double width) {
  const double w2 = width - 32;
  const auto extra = record.extraJson().value_or(platform::Json());
  const auto state = OvraSatisfactionStatusModel::fromExtra(extra);
  double base = 172;
  if (state && state->alreadyInvestigation == "1") {
    const auto info = OvraGetInvestigationInfoModel::shareInvestigationInfoModel();
    f.satisfactionSelectStar =
        info && !info->options.empty() && info->options.front() ? info->options.front()->star : 0;
    // Only this state sets the star; in the others the frame keeps the star it already holds, and
    // that one picks the tags below.
    base = 110;
  } else if (state && state->alreadyInvestigation == "-1") {
    base = 110;
  }
  const auto settings = OvraSatisfactionModel::initWithCoderText(record.contentText());
  const auto investigation = settings ? settings->investigation : nullptr;
  const std::string welcome = investigation ? investigation->welcome : std::string();
  // Measured as far as the title label shows it.
  f.satisfactionTitleHeight = welcome.empty() ? 0.0
                                              : KitTextEngine::sizeWithMaxWidth(
                                                    KoxRowTexts::labelText(welcome).toStdString(),
                                                    w2 - 20, KoxRowTexts::regular(13))
                                                    .height();
  double total = base + f.satisfactionTitleHeight;
  const std::size_t stars = investigation ? investigation->star.size() : 0;
  // At width 375 the card is 343 wide, so five stars get 68.6 each; without stars the width is 0
  // rather than a division by zero.
  f.satisfactionStarWidth = stars ? w2 / static_cast<double>(stars) : 0;
  // Tags are appended below, so a second layout of the same frame would double them without this.
  f.tabBarFrame.clear();
  f.satisfactionSelectStarTagHeight = 0;
  const auto content = investigation ? investigation->content : nullptr;
  if (content && !content->options.empty() && content->options.front()) {
    const auto& starList = content->options.front()->star;
    // Stars count from 1 and the list from 0, so star 0 (none chosen) gives -1 and falls through
    // to the empty level.
    const std::int64_t index = f.satisfactionSelectStar - 1;
    static const std::vector<std::string> none;
    const std::vector<std::string>* level = &none;
    if (index >= 0 && static_cast<std::size_t>(index) < starList.size() &&
        starList[static_cast<std::size_t>(index)]) {
      level = &starList[static_cast<std::size_t>(index)]->tabBar;
    }
    const std::vector<std::string>& tags = *level;
    // Past the cap the level's tags are not laid out, and the tag area says so.
    const std::size_t shown = std::min(tags.size(), KoxRowLimits::kMaxSurveyTags);
    const std::size_t rows = (shown + 1) / 2;
    double tagHeight = static_cast<double>(rows * 42);
    // 69 is the 25 margin on both sides plus the 19 between the columns: 343 gives tags 137 wide,
    // the second starting at 181 and ending at 318.
    const double tagW = (w2 - 69) / 2;
    for (std::size_t i = 0; i < shown; ++i) {
      auto tag = std::make_shared<OvraSatisfactionTabBarFrameModel>();
      tag->x = static_cast<float>(i % 2 == 0 ? 25 : 25 + tagW + 19);
      // Each row takes 42, a gap of 12 and a tag of 30, so the last tag ends exactly at tagHeight.
      tag->y = static_cast<float>(static_cast<double>(i / 2) * 42 + 12);
      tag->w = static_cast<float>(tagW);
      tag->h = 30;
      f.tabBarFrame.push_back(std::move(tag));
      ++KoxMessageFrame::work().elements;
    }
    if (shown < tags.size()) {
      f.cut_ = true;
      const double noticeH = f.cutNoticeText()->size().height();
      // In the row: the card's top, the greeting's top and height, the faces' area.
      const double areaTop = kCardTop + kTitleTop + f.satisfactionTitleHeight + kIconAreaHeight;
      f.cutNoticeF = QRectF(kCardX + 25, areaTop + tagHeight + 6, w2 - 50, noticeH);
      // The 12 is the 6 above the notice and 6 under it.
      tagHeight += noticeH + 12;
    }
    // Rounded up to whole points, and the total uses the rounded value so the row and the tag area
    // agree.
    f.satisfactionSelectStarTagHeight = static_cast<std::int64_t>(std::ceil(tagHeight));
    total += static_cast<double>(f.satisfactionSelectStarTagHeight);
  }
  // Only the height carries meaning here; position and width stay 0.
  f.bubbleViewF = QRectF(0, 0, 0, total + 24 + 32);
}

}  // namespace ovra
