// Character and paragraph attributes of attributed text, as optional fields: a field that is
// set is applied over a range, an unset one leaves the text's own value. Value type.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <optional>

#include "platform/ui/TextAttachment.h"
#include "platform/ui/TextHighlight.h"

namespace ovra::platform {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

// The platform's line-break modes; the truncating ones wrap by words and cut the
// last visible line.
enum class LineBreakMode {
  WordWrap,
  CharWrap,
  Clip,
  TruncateHead,
  TruncateTail,
  TruncateMiddle,
};

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  double lineSpacing = 0;        // extra points between lines
  double minimumLineHeight = 0;  // 0: the font's
};

struct TextAttributes {
  std::optional<QFont> font;
  std::optional<QColor> foregroundColor;
  std::optional<QColor> backgroundColor;
  std::optional<double> kern;   // extra points after each character
  std::optional<QString> link;  // target of a link run
  std::optional<bool> underline;
  std::optional<double> baselineOffset;  // raises the run by this percentage of its font's height
  std::shared_ptr<const TextHighlight> highlight;    // set: the run is tappable
  std::shared_ptr<const TextAttachment> attachment;  // read back only; see AttributedString
};

}  // namespace ovra::platform
