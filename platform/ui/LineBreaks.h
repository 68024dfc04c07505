// Line-break rules the text layout applies on top of Qt's when it wraps at word boundaries.
// Used by TextLayout (labels, rows) and TextBlock; the text keeps its length, so ranges and
// character indices stay valid.
#pragma once

#include <QString>
#include <vector>

namespace ovra::platform::linebreaks {

// Positions of the spaces that would let a line break inside a bracket pair: spaces right
// after an opening bracket or right before a closing one ("力矩(  )N/M" stays whole).
std::vector<qsizetype> bracketSpaces(const QString& text);

// text with those spaces made non-breaking (U+00A0, the same width).
QString keepBracketsWhole(QString text);

// Closing punctuation, which may not start a line ("，", "。", "”", ")", "!" ...).
bool closesLine(QChar c);

}  // namespace ovra::platform::linebreaks
