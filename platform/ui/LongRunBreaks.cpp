#include "platform/ui/LongRunBreaks.h"

#include <QFontMetricsF>
#include <QStringView>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cmath>

namespace ovra::platform {
namespace {

constexpr QChar kZeroWidthSpace(0x200B);

// Where Qt's line breaker weighs the line again whatever the line-break rules say: a space it
// may break at, a tab, a separator of lines, paragraphs or frames, an inline object.
bool endsUnbrokenRun(QChar c) {
  switch (c.unicode()) {
    case u'\t':
    case u'\n':
    case 0x2028:
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1:
    case 0xFFFC:
      return true;
    default:
      return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
  }
}

// Characters that look the same unshaped: those of scripts that join and combine nothing.
bool drawsUnshaped(QChar c) {
  if (c.isSurrogate() || c.isMark()) return false;
  switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
      return true;
    default:
      return false;
  }
}

// Runs no longer than this many units fit a line width wide in any face whose characters are
// no wider than high; a wider one costs only the few lines it spans.
qsizetype shortestLongRun(double width, const QFontMetricsF& metrics) {
  return static_cast<qsizetype>(std::max(2.0, std::floor(width / std::max(1.0, metrics.height()))));
}

// The units of text from from up to at most to that hold length units and the rest of the
// character they end in.
qsizetype wholeCharacters(const QString& text, qsizetype from, qsizetype length, qsizetype to) {
  qsizetype end = std::min(from + length, to);
  while (end < to &&
         (text[end].isLowSurrogate() || text[end].category() == QChar::Mark_NonSpacing ||
          text[end].category() == QChar::Mark_Enclosing)) {
    ++end;
  }
  return end;
}

}  // namespace

bool LongRunBreaks::restIsWider(const QString& text, qsizetype from, qsizetype to,
                                const QFontMetricsF& metrics, double width, qsizetype guess) {
  const double wider = width + metrics.height();
  for (qsizetype k = std::max(shortestLongRun(width, metrics), 2 * guess);; k *= 2) {
    const qsizetype end = wholeCharacters(text, from, k, to);
    if (metrics.horizontalAdvance(QStringView(text).mid(from, end - from).toString()) > wider) {
      return true;
    }
    if (end >= to) return false;
  }
}

std::vector<LongRunBreaks::Run> LongRunBreaks::longRuns(const QString& text, double width,
                                                        const FontAt& fontAt) {
  std::vector<Run> runs;
  if (width <= 0 || text.size() < 2) return runs;
  const qsizetype shortest = shortestLongRun(width, QFontMetricsF(fontAt(0)));
  if (text.size() <= shortest) return runs;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  // The beginning of the run from..to wider than a line, in whole graphemes, read in pieces
  // twice as long each time: a run goes to a line of its own as it did without breaks.
  const auto measure = [&](qsizetype from, qsizetype to) {
    const QFontMetricsF metrics(fontAt(from));
    const double wider = width + metrics.height();
    for (qsizetype k = shortest;; k *= 2) {
      qsizetype end = std::min(from + k, to);
      graphemes.setPosition(end);
      if (!graphemes.isAtBoundary()) end = std::min(to, graphemes.toNextBoundary());
      if (metrics.horizontalAdvance(QStringView(text).mid(from, end - from).toString()) > wider) {
        runs.push_back({from, to, end});
        return;
      }
      if (end >= to) return;
    }
  };
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
  qsizetype from = 0;
  for (qsizetype to = lines.toNextBoundary(); to > 0; from = to, to = lines.toNextBoundary()) {
    if (to - from <= shortest) continue;
    qsizetype start = from;
    for (qsizetype i = from; i <= to; ++i) {
      if (i < to && !endsUnbrokenRun(text[i])) continue;
      if (i - start > shortest) measure(start, i);
      start = i + 1;
    }
  }
  return runs;
}

LongRunBreaks LongRunBreaks::find(const QString& text, double width, const FontAt& fontAt) {
  LongRunBreaks out;
  const std::vector<Run> runs = longRuns(text, width, fontAt);
  if (runs.empty()) return out;
  // After each grapheme past the run's wide beginning: each line then fills to the width.
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  for (const Run& run : runs) {
    if (run.first >= run.to) continue;
    const QStringView units = QStringView(text).mid(run.from, run.to - run.from);
    out.spans_.push_back(
        {run.from, run.to, std::all_of(units.begin(), units.end(), drawsUnshaped)});
    graphemes.setPosition(run.first);
    for (qsizetype at = run.first; at > 0 && at < run.to; at = graphemes.toNextBoundary()) {
      out.before_.push_back(at);
    }
  }
  return out;
}

void LongRunBreaks::insertInto(QTextDocument& doc) const {
  if (before_.empty()) return;
  // Each piece of a run within one fragment is written again once, in its fragment's format,
  // unshaped where that looks the same: most faces lack the zero-width space, and shaping
  // switches to a fallback face at every one of them, which costs many times the run's own
  // glyphs. Letters then lose their kerning, which the breaks take from them anyway.
  struct Piece {
    int from;
    int to;
    QString text;
    QTextCharFormat format;
  };
  std::vector<Piece> pieces;
  auto next = before_.begin();
  auto span = spans_.begin();
  for (QTextBlock block = doc.begin(); block.isValid() && span != spans_.end();
       block = block.next()) {
    if (block.position() + block.length() <= span->from) continue;
    for (auto it = block.begin(); !it.atEnd() && span != spans_.end(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int start = fragment.position();
      const int end = start + fragment.length();
      while (span != spans_.end() && span->to <= start) ++span;
      if (span == spans_.end() || span->from >= end) continue;
      const QString text = fragment.text();
      const QTextCharFormat format = fragment.charFormat();
      QTextCharFormat unshaped = format;
      unshaped.setFontStyleStrategy(static_cast<QFont::StyleStrategy>(
          format.font().resolve(doc.defaultFont()).styleStrategy() | QFont::PreferNoShaping));
      // Every span this fragment holds a piece of.
      for (; span != spans_.end() && span->from < end; ++span) {
        const auto from = static_cast<int>(std::max<qsizetype>(span->from, start));
        const auto to = static_cast<int>(std::min<qsizetype>(span->to, end));
        QString written;
        while (next != before_.end() && *next < from) ++next;
        for (int i = from; i < to; ++i) {
          if (next != before_.end() && *next == i) {
            written.append(kZeroWidthSpace);
            ++next;
          }
          written.append(text.at(i - start));
        }
        pieces.push_back({from, to, std::move(written), span->unshaped ? unshaped : format});
        if (span->to > end) break;  // the span goes on in the next fragment
      }
    }
  }
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  // From the last to the first, so the earlier positions stay where they were.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    cursor.setPosition(it->from);
    cursor.setPosition(it->to, QTextCursor::KeepAnchor);
    cursor.insertText(it->text, it->format);
  }
  cursor.endEditBlock();
}

QString LongRunBreaks::removedFrom(const QString& laidOut) const {
  if (before_.empty()) return laidOut;
  QString out;
  out.reserve(laidOut.size());
  qsizetype at = 0;
  for (std::size_t k = 0; k < before_.size(); ++k) {
    const qsizetype space = before_[k] + static_cast<qsizetype>(k);
    if (space > laidOut.size()) break;
    out.append(QStringView(laidOut).mid(at, space - at));
    at = space + 1;
  }
  if (at < laidOut.size()) out.append(QStringView(laidOut).mid(at));
  return out;
}

qsizetype LongRunBreaks::toLaidOut(qsizetype index) const {
  const auto before = std::upper_bound(before_.begin(), before_.end(), index) - before_.begin();
  return index + static_cast<qsizetype>(before);
}

namespace {

// The first break at or after a laid-out position: breaks k stand at before[k] + k.
std::size_t firstBreakFrom(const std::vector<qsizetype>& before, qsizetype position) {
  std::size_t low = 0;
  std::size_t high = before.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (before[mid] + static_cast<qsizetype>(mid) < position) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

}  // namespace

qsizetype LongRunBreaks::fromLaidOut(qsizetype position) const {
  return position - static_cast<qsizetype>(firstBreakFrom(before_, position));
}

bool LongRunBreaks::isBreak(qsizetype position) const {
  const std::size_t k = firstBreakFrom(before_, position);
  return k < before_.size() && before_[k] + static_cast<qsizetype>(k) == position;
}

}  // namespace ovra::platform
