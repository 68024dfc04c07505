// The layout of the inline survey row: the welcome text's height, the width of one star, the
// chosen star of an answered survey, the frames of its tags (at most KoxRowLimits::
// kMaxSurveyTags, with the cut notice under them past that), and the row's bubble. Part of
// KoxMessageFrame, which it writes; the survey cell draws the card from the same measures.
#pragma once

namespace ovra {

class KoxMessageFrame;
class KoxNoxMessage;

class KoxSurveyLayout {
 public:
  // The card in the row: its left edge and top, the greeting's top inside it, the faces'
  // area under the greeting, the gap above the submit button, the button's height and the
  // margin under it.
  static constexpr double kCardX = 16;
  static constexpr double kCardTop = 18;
  static constexpr double kTitleTop = 20;
  static constexpr double kIconAreaHeight = 86;
  static constexpr double kCommitGap = 24;
  static constexpr double kCommitHeight = 38;
  static constexpr double kCardBottom = 24;

  // Lays the survey of record (settings in its content, state in its extra) out at width.
  static void layout(KoxMessageFrame& frame, const KoxNoxMessage& record, double width);
};

}  // namespace ovra
