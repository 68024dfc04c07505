// The layout of a system notice row: the label holding the notice as the row shows it (cut
// as the rows' other texts are, KoxRowTexts::systemNotice), centred in the row and sized to
// the notice, the cut notice centred under it when the notice was cut, and the row's height.
// Part of KoxMessageFrame, which it writes; NoxChatSystemCell shows what it laid out.
#pragma once

namespace ovra {

class KoxMessageFrame;

class KoxSystemNoticeLayout {
 public:
  // Lays the notice of frame's record out in a row width wide.
  static void layout(KoxMessageFrame& frame, double width);
  // The height of the row frame laid out.
  static double rowHeight(const KoxMessageFrame& frame);
};

}  // namespace ovra
