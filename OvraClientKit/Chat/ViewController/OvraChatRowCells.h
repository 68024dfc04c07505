// The cells of the chat screen's table: one registered class per row kind, and the cell a row
// gets: notices a fresh cell each time, text rows one identifier per position, topic and queue
// rows a cell configured once while it shows their row, every other kind the cell of its kind
// with the screen as its long-press delegate (picture and voice rows ask for their media
// first). Owned by the screen, whose rows it reads.
//
// It also adds each arriving row to the table alone and, past the rows the screen keeps,
// leaves the oldest to the history.
//
//   cells.registerCells(table);
//   return cells.cellFor(table, indexPath);
//   cells.append();          // the screen's last row is new
#pragma once

#include <QString>
#include <memory>

#include "platform/ui/IndexPath.h"

namespace ovra::platform {
class TableView;
class TableViewCell;
}  // namespace ovra::platform

namespace ovra {

class KoxMessageFrame;
class OvraChatScreenParts;

class OvraChatRowCells {
 public:
  explicit OvraChatRowCells(OvraChatScreenParts& screen);

  void registerCells(platform::TableView& table);
  std::unique_ptr<platform::TableViewCell> cellFor(platform::TableView& table,
                                                   const platform::IndexPath& indexPath);
  // The screen's last row is new: it joins the table by itself (a reload if the table missed
  // other changes); then the oldest rows past those kept go.
  void append();

 private:
  void leaveOldestRowsToHistory();
  // A per-row cell (topic and queue rows), configured only when it does not show row yet.
  template <class Cell>
  std::unique_ptr<Cell> onceConfiguredCell(platform::TableView& table, const QString& identifier,
                                           const std::shared_ptr<KoxMessageFrame>& row,
                                           bool setDelegate);

  OvraChatScreenParts& screen_;
};

}  // namespace ovra
