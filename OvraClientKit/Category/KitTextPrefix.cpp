#include "OvraClientKit/Category/KitTextPrefix.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <memory>
#include <vector>

namespace ovra {
namespace {

// What the cut does to one frame (a table, or another frame) round the cut position.
struct PrefixFrameCut {
  enum class Action {
    CutInside,  // keeps what is before the cut; a table keeps its rows before it and the cells
                // of the cut row, those after the cut emptied
    DropRows,   // a table whose cut row keeps nothing: that row and those after it go
    DropWhole,  // nothing of it is kept: it goes with the rest of the frame round it
  };
  QTextFrame* frame = nullptr;
  Action action = Action::CutInside;
  int row = 0;     // tables: the row the cut falls in
  int column = 0;  // tables cut inside: the cell the cut falls in
};

// The frames round a cut position, innermost first, and the units the cut text then holds.
struct PrefixPlan {
  std::vector<PrefixFrameCut> frames;
  int kept = 0;
};

// The columns of the cells after column that begin in row (a cell spanning into the row from
// above has its mark in the row it begins in).
std::vector<int> laterCellsOfRow(const QTextTable& table, int row, int column) {
  std::vector<int> columns;
  for (int c = column + 1; c < table.columns(); ++c) {
    const QTextTableCell cell = table.cellAt(row, c);
    if (!cell.isValid() || cell.column() != c) continue;
    if (cell.row() == row) columns.push_back(c);
  }
  return columns;
}

// The first position of the leftmost cell that begins in row.
int firstPositionOfRow(const QTextTable& table, int row) {
  for (int c = 0; c < table.columns(); ++c) {
    const QTextTableCell cell = table.cellAt(row, c);
    if (cell.isValid() && cell.row() == row) return cell.firstPosition();
  }
  return table.lastPosition() + 1;
}

// Qt widens a selection that leaves a frame to the whole frame, so a cut made as one deletion
// from inside a table to the end would take the table with it. The cut is planned frame by
// frame from the innermost one out instead.
PrefixPlan planPrefixCut(const QTextDocument& doc, int at) {
  PrefixPlan plan;
  int end = at;            // where the kept characters end
  int marks = 0;           // marks of emptied cells and frame ends kept after them
  bool innerKept = false;  // a frame inside the current one keeps something
  int inside = at;         // a position in the current frame's cell that holds the cut
  using Action = PrefixFrameCut::Action;
  for (QTextFrame* frame = doc.frameAt(at); frame && frame != doc.rootFrame();
       frame = frame->parentFrame()) {
    const int mark = frame->firstPosition() - 1;  // the mark that begins it, in its parent
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      const QTextTableCell cell = table->cellAt(inside);
      const int row = cell.row();
      const int rowStart = firstPositionOfRow(*table, row);
      if (!innerKept && end <= rowStart) {
        if (row == 0) {
          plan.frames.push_back({frame, Action::DropWhole});
          end = inside = mark;
          continue;
        }
        plan.frames.push_back({frame, Action::DropRows, row});
        end = rowStart - 1;
        marks += 1;
      } else {
        plan.frames.push_back({frame, Action::CutInside, row, cell.column()});
        marks += static_cast<int>(laterCellsOfRow(*table, row, cell.column()).size()) + 1;
      }
    } else if (!innerKept && end <= frame->firstPosition()) {
      plan.frames.push_back({frame, Action::DropWhole});
      end = inside = mark;
      continue;
    } else {
      plan.frames.push_back({frame, Action::CutInside});
      marks += 1;
    }
    innerKept = true;
    inside = mark;
  }
  plan.kept = end + marks;
  return plan;
}

// Whether a cell that begins in row or below spans more than one row.
bool spansRowsFrom(const QTextTable& table, int row) {
  for (int r = row; r < table.rows(); ++r) {
    for (int c = 0; c < table.columns(); ++c) {
      const QTextTableCell cell = table.cellAt(r, c);
      if (cell.row() == r && cell.column() == c && cell.rowSpan() > 1) return true;
    }
  }
  return false;
}

// Removes row and the rows after it. Qt's removeRows keeps a cell that begins in the rows it
// removes and spans two of them (one row shorter); removed one at a time from the last, such
// a cell is one row high by the time its own row goes.
void removeRowsFrom(QTextTable& table, int row) {
  if (row >= table.rows()) return;
  if (!spansRowsFrom(table, row)) {
    table.removeRows(row, table.rows() - row);
    return;
  }
  for (int r = table.rows() - 1; r >= row; --r) table.removeRows(r, 1);
}

void eraseRange(QTextCursor& cursor, int from, int to) {
  if (to <= from) return;
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

void cutDocument(QTextDocument& doc, int at) {
  const PrefixPlan plan = planPrefixCut(doc, at);
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  int from = at;  // where what the current frame keeps ends
  for (const PrefixFrameCut& f : plan.frames) {
    auto* table = qobject_cast<QTextTable*>(f.frame);
    switch (f.action) {
      case PrefixFrameCut::Action::DropWhole:
        from = f.frame->firstPosition() - 1;
        continue;
      case PrefixFrameCut::Action::DropRows:
        removeRowsFrom(*table, f.row);
        break;
      case PrefixFrameCut::Action::CutInside:
        if (!table) {
          eraseRange(cursor, from, f.frame->lastPosition());
          break;
        }
        eraseRange(cursor, from, table->cellAt(f.row, f.column).lastPosition());
        for (const int c : laterCellsOfRow(*table, f.row, f.column)) {
          const QTextTableCell later = table->cellAt(f.row, c);
          eraseRange(cursor, later.firstPosition(), later.lastPosition());
        }
        removeRowsFrom(*table, f.row + 1);
        break;
    }
    from = f.frame->lastPosition() + 1;
  }
  eraseRange(cursor, from, doc.characterCount() - 1);
  cursor.endEditBlock();
}

bool isLineBreak(QChar c) { return c == u'\n' || c == QChar::LineSeparator; }

}  // namespace

bool KitTextPrefix::keep(platform::AttributedString& text, std::size_t maxUnits) {
  const std::size_t length = text.length();
  if (maxUnits == 0 || length <= maxUnits) return false;
  const QString plain = text.string();
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, plain);
  // The last boundary at or before at: of whole characters, or of code points.
  const auto boundary = [&](int at, bool wholeCharacters) {
    at = std::max(at, 0);
    if (wholeCharacters) {
      characters.setPosition(at);
      if (!characters.isAtBoundary()) at = static_cast<int>(characters.toPreviousBoundary());
    } else if (at > 0 && plain.at(at).isLowSurrogate() && plain.at(at - 1).isHighSurrogate()) {
      --at;
    }
    while (at > 0 && isLineBreak(plain.at(at - 1))) --at;
    return std::max(at, 0);
  };
  const int cap = static_cast<int>(maxUnits);
  int at = 0;
  PrefixPlan plan;
  for (const bool wholeCharacters : {true, false}) {
    at = boundary(cap, wholeCharacters);
    plan = planPrefixCut(text.document(), at);
    // The marks a cut inside a table keeps count too: move back by what is over the cap.
    while (plan.kept > cap && at > 0) {
      at = boundary(at - (plan.kept - cap), wholeCharacters);
      plan = planPrefixCut(text.document(), at);
    }
    if (plan.kept > 0) break;
  }
  if (plan.frames.empty()) {
    text.deleteCharacters({static_cast<std::size_t>(at), length - static_cast<std::size_t>(at)});
    return true;
  }
  std::unique_ptr<QTextDocument> copy(text.document().clone());
  cutDocument(*copy, at);
  text = platform::AttributedString::fromDocument(*copy);
  return true;
}

}  // namespace ovra
