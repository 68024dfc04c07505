#include "OvraClientKit/Chat/Model/KoxSystemNoticeLayout.h"

#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <string>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"

namespace ovra {
namespace {

// Above and under the label in the row, and between the label and the cut notice.
constexpr double kRowMargin = 3.5;
constexpr double kCutNoticeGap = 2;

}  // namespace

void KoxSystemNoticeLayout::layout(KoxMessageFrame& f, double width) {
  f.bubbleViewF = QRectF();
  // Measured in the font the label draws (12 points) and as the label shows it: measured smaller,
  // a notice of three lines or more ran past the label's bottom and lost its last line.
  const std::string shown = KoxRowTexts::labelText(f.model()->message->contentText()).toStdString();
  const QSizeF size = shown.empty() ? QSizeF(0, 0)
                                    : KitTextEngine::sizeWithMaxWidth(shown, width - 40,
                                                                      KoxRowTexts::systemFont(12));
  const double h = std::trunc(size.height()) + 3;
  const double w = std::trunc(std::min(width - 40, size.width())) + 20;
  const QPointF centre(width / 2, (size.height() + 10) / 2);
  f.chatLabelF = QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
  // Laid out in the label's width, as the label shows it.
  f.messageText_ = f.makeMessageText();
  f.cut_ = f.messageText_->isCut();
  if (const auto notice = f.cutNoticeText()) {
    const QSizeF line = notice->size();
    f.cutNoticeF = QRectF(std::trunc((width - line.width()) / 2),
                          f.chatLabelF.bottom() + kCutNoticeGap, line.width(), line.height());
  }
}

double KoxSystemNoticeLayout::rowHeight(const KoxMessageFrame& f) {
  const double label = f.chatLabelF.height() - 3 + 10;
  if (f.cutNoticeF.isEmpty()) return label;
  return std::max(label, f.cutNoticeF.bottom() + kRowMargin);
}

}  // namespace ovra
