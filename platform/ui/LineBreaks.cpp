/*
 * Finds the spaces just inside brackets and the punctuation that closes a line, so that code
 * wrapping text can avoid breaking there.
 */
#include "platform/ui/LineBreaks.h"

namespace ovra::platform::linebreaks {
namespace {

bool opens(QChar c) {
  static const QString kOpening = QStringLiteral("([{（［｛【〔〖「『《〈");
  return kOpening.contains(c);
}

bool closes(QChar c) {
  static const QString kClosing = QStringLiteral(")]}）］｝】〕〗」』》〉");
  return kClosing.contains(c);
}

}  // namespace

std::vector<qsizetype> bracketSpaces(const QString& text) {
  std::vector<qsizetype> out;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    if (text[i] != u' ') {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < n && text[end] == u' ') ++end;
    const bool afterOpening = i > 0 && opens(text[i - 1]);
    const bool beforeClosing = end < n && closes(text[end]);
    // One bracket at either end claims the whole run of spaces: "(  )" gives positions 1 and 2,
    // and "a b" gives none.
    if (afterOpening || beforeClosing) {
      for (qsizetype k = i; k < end; ++k) out.push_back(k);
    }
    i = end;
  }
  return out;
}

bool closesLine(QChar c) {
  static const QString kClosingMarks = QStringLiteral(
      ",.;:?!)]}%\u2019\u201D\u2026\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B"
      "\uFF01\uFF1F\uFF09\uFF3D\uFF5D\u3009\u300B\u300D\u300F\u3011\u3015"
      "\u3017\uFF05");
  return kClosingMarks.contains(c);
}

QString keepBracketsWhole(QString text) {
  // The positions are complete before the first write, and each swap is one unit for one, so they
  // stay right.
  for (const qsizetype i : bracketSpaces(text)) text[i] = QChar(0x00A0);
  return text;
}

}  // namespace ovra::platform::linebreaks
