// The layout of the inline survey row: the welcome text's height, the width of one star, the
// chosen star of an answered survey and the frames of its tags, and the row's bubble. Part of
// KoxMessageFrame, which it writes.
#pragma once

namespace ovra {

class KoxMessageFrame;
class KoxNoxMessage;

class KoxSurveyLayout {
 public:
  // Lays the survey of record (settings in its content, state in its extra) out at width.
  static void layout(KoxMessageFrame& frame, const KoxNoxMessage& record, double width);
};

}  // namespace ovra
