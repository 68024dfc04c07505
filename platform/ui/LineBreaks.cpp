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
    if (afterOpening || beforeClosing) {
      for (qsizetype k = i; k < end; ++k) out.push_back(k);
    }
    i = end;
  }
  return out;
}

QString keepBracketsWhole(QString text) {
  for (const qsizetype i : bracketSpaces(text)) text[i] = QChar(0x00A0);
  return text;
}

}  // namespace ovra::platform::linebreaks
