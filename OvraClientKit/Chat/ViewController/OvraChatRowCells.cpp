/*
 * Builds the table cell for each chat row and keeps the table in step with the screen's row list
 * as messages arrive and old ones leave. The message type of a row picks its branch in cellFor,
 * and that choice also fixes the reuse identifier, which is why registration and lookup must agree
 * on the strings. append expects the new row to be in the list already, inserts one table row for
 * it and then trims the top. Rows, recorded cell identifiers and delegates all live in the screen
 * and are reached through its interface.
 */
#include "OvraClientKit/Chat/ViewController/OvraChatRowCells.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxSendStateTracker.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCellDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomDeafultCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageImageCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessagePlaceholderCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRevokeCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextTagCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageUnsupportCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVideoCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVoiceCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatSystemCell.h"
#include "OvraClientKit/Chat/View/cell/OSEventQueueCell.h"
#include "OvraClientKit/Chat/View/cell/OSRobotWelcomeCell.h"
#include "OvraClientKit/Chat/View/cell/OSSystomWelcomCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotSelectCombinationCell.h"
#include "OvraClientKit/Chat/ViewController/OvraChatHistoryPager.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace ovra {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The two card kinds are registered and looked up under these names instead of their type strings,
// so both places must use the constants.
const QString kCardCell = QStringLiteral("NoxChatMessageCommodityCardCell");
const QString kCardDetailsCell = QStringLiteral("NoxChatMessageCommodityCardDetailsCell");

}  // namespace

OvraChatRowCells::OvraChatRowCells(OvraChatScreenParts& screen) : screen_(screen) {}

// The identifier is the type string that cellFor later derives from the row. The two robot
// combination kinds share a class but have separate identifiers.
void OvraChatRowCells::registerCells(platform::TableView& t) {
  t.registerClass<NoxChatMessageTextCell>(qs(TypeText));
  t.registerClass<NoxChatMessageImageCell>(qs(TypePic));
  t.registerClass<NoxChatMessageVoiceCell>(qs(TypeVoice));
  t.registerClass<NoxChatMessageVideoCell>(qs(TypeVideo));
  t.registerClass<OSEventSatisfactionCell>(qs(TypeInvestigation));
  t.registerClass<NoxChatMessageRichCell>(qs(HuvRichText));
  t.registerClass<NoxChatMessageRevokeCell>(qs(TypeRevoke));
  t.registerClass<NoxChatMessageUnsupportCell>(qs(TypeUnsupport));
  t.registerClass<OSRobotWelcomeCell>(qs(TypeRobotWelcome));
  t.registerClass<OSSystomWelcomCell>(qs(TySystomCombination));
  t.registerClass<OSEventQueueCell>(qs(TypeEventQueue));
  t.registerClass<NoxChatSystemCell>(qs(TypeSystem));
  t.registerClass<NoxChatMessageTextTagCell>(qs(TypeTextTag));
  t.registerClass<NoxChatMessageCustomFileCell>(qs(TypeCustomFile));
  t.registerClass<NoxChatMessageCustomDeafultCell>(qs(TypeCustom));
  t.registerClass<OSRobotCombinationCell>(qs(TypeRobotCombination));
  t.registerClass<OSRobotCombinationCell>(qs(TypeRobotCombinationList));
  t.registerClass<OSRobotSelectCombinationCell>(qs(TypeRobotSelectCombination));
  t.registerClass<NoxChatMessageCommodityCardCell>(kCardCell);
  t.registerClass<NoxChatMessageCommodityCardDetailsCell>(kCardDetailsCell);
}

// Never returns null. An identifier names a position, and trimming the top moves other rows into
// that position, so a cell found under it may still hold a different row.
template <class Cell>
std::unique_ptr<Cell> OvraChatRowCells::onceConfiguredCell(
    platform::TableView& table, const QString& identifier,
    const std::shared_ptr<KoxMessageFrame>& row, bool setDelegate) {
  auto cell = table.dequeueReusableCell<Cell>(identifier);
  if (!cell) cell = std::make_unique<Cell>(platform::TableViewCellStyle::Value1, identifier);
  auto& ids = screen_.cellIds();
  const std::string key = identifier.toStdString();
  // The same position is asked for repeatedly while scrolling, so an identifier is recorded only
  // the first time. The session clears the list when it prepares.
  if (std::find(ids.begin(), ids.end(), key) == ids.end()) ids.push_back(key);
  // The pool is bounded: a cell is kept as it is only while it still shows this row.
  if (cell->modelFrame() != row) {
    // Rows are compared by pointer: a replacement object for the same message configures the cell
    // again, while a row changed in place does not.
    cell->setModelFrame(row);
    if (setDelegate) cell->setLongPressDelegate(screen_.cellDelegate());
  }
  return cell;
}

std::unique_ptr<platform::TableViewCell> OvraChatRowCells::cellFor(
    platform::TableView& table, const platform::IndexPath& indexPath) {
  // An index outside the list, negative ones included, throws here. Both references point into the
  // screen's list, so no row may be added or removed before this method returns.
  const auto& row = screen_.rows().at(static_cast<std::size_t>(indexPath.row));
  const std::string& kind = row->model()->message->type;
  // The format must take two longs, section first: section 0, row 12 turns "TextCell%ld%ld" into
  // "TextCell012".
  const auto perRow = [&](const char* format) {
    return QString::asprintf(format, static_cast<long>(indexPath.section),
                             static_cast<long>(indexPath.row));
  };
  if (kind == TypeSystem) {
    auto cell = NoxChatSystemCell::cellWithTableView(table, qs(kind));
    cell->setMessageF(row);
    return cell;
  }
  if (kind == TypeRobotSelectCombination) {
    return onceConfiguredCell<OSRobotSelectCombinationCell>(table, perRow("SelectCell%ld%ld"), row,
                                                            true);
  }
  if (kind == TypeText) {
    const QString id = perRow("TextCell%ld%ld");
    auto cell = table.dequeueReusableCell<NoxChatMessageTextCell>(id);
    if (!cell) {
      cell = std::make_unique<NoxChatMessageTextCell>(platform::TableViewCellStyle::Value1, id);
    }
    // Set on every request, unlike the once-configured kinds, so a text row changed in place shows
    // its new content at the next request.
    cell->setModelFrame(row);
    cell->setLongPressDelegate(screen_.cellDelegate());
    return cell;
  }
  if (kind == TypeEventQueue) {
    return onceConfiguredCell<OSEventQueueCell>(table, perRow("TypeEventQueueCell%ld%ld"), row,
                                                false);
  }
  const bool card = kind == TypeCommodityCard || kind == TypeCommodityCardDetails;
  const QString id = kind == TypeCommodityCard          ? kCardCell
                     : kind == TypeCommodityCardDetails ? kCardDetailsCell
                                                        : qs(kind);
  // After a reload a row gets back the cell that showed it: an animation there goes on.
  auto cell = table.dequeueReusableCell<NoxChatMessageBaseCell>(
      id, indexPath, [&row](const platform::TableViewCell& free) {
        const auto* shown = dynamic_cast<const NoxChatMessageBaseCell*>(&free);
        return shown && shown->modelFrame() == row;
      });
  // When the table has no cell to give for the identifier, the placeholder stands in, so the code
  // below can rely on a non-null cell.
  if (!cell) {
    cell =
        std::make_unique<NoxChatMessagePlaceholderCell>(platform::TableViewCellStyle::Default, id);
  }
  // A reused cell may still be playing, so playback ends before the cell takes its row. The cast
  // also passes over a placeholder standing in for a video cell.
  if (kind == TypeVideo) {
    if (auto* video = dynamic_cast<NoxChatMessageVideoCell*>(cell.get())) video->stopVideo();
  }
  if (kind == TypePic || kind == TypeVoice) screen_.downloadMediaIfNeeded(row);
  if (!card) cell->setLongPressDelegate(screen_.cellDelegate());
  cell->setModelFrame(row);
  // Positions shift when rows are inserted or dropped, so the index path is refreshed each time,
  // even if the cell already showed this row.
  if (auto* details = dynamic_cast<NoxChatMessageCommodityCardDetailsCell*>(cell.get())) {
    details->setCurrentIndexPath(indexPath);
    details->setDelegate(screen_.cardDetailsDelegate());
  }
  return cell;
}

// A new last row joins the table alone: the rows there keep their cells and their layout, so a
// row costs the same however many the conversation has.
void OvraChatRowCells::append() {
  auto& s = screen_;
  auto* t = s.tableView();
  const int rows = static_cast<int>(s.rows().size());
  // The table must be exactly one row behind: with 41 rows in the list and 40 in the table, index
  // 40 is inserted. Any other count, an empty list included, reloads and skips the trim until a
  // later append.
  if (t->numberOfRowsInSection(0) != rows - 1) return s.reloadTable();
  t->insertRows({platform::IndexPath::forRow(rows - 1, 0)}, platform::TableViewRowAnimation::None);
  leaveOldestRowsToHistory();
}

void OvraChatRowCells::leaveOldestRowsToHistory() {
  auto& s = screen_;
  auto& rows = s.rows();
  // Trimming waits for a surplus so that it does not run on each message. If 300 were kept and 50
  // left at once, nothing would happen up to 350 rows; at 351, the oldest 51 would go.
  if (rows.size() <= OvraCustomerChatVC::kRowsKept + OvraCustomerChatVC::kRowsLeftAtOnce) return;
  auto* t = s.tableView();
  const std::size_t drop = rows.size() - OvraCustomerChatVC::kRowsKept;
  // Measured while the table still has the old rows. Subtracting the top of row 0 leaves out
  // whatever lies above it: tops at 20 and 3020 give 3000.
  const double removedHeight =
      t->rectForRowAtIndexPath(platform::IndexPath::forRow(static_cast<int>(drop), 0)).y() -
      t->rectForRowAtIndexPath(platform::IndexPath::forRow(0, 0)).y();
  std::vector<platform::IndexPath> paths;
  paths.reserve(drop);
  for (std::size_t i = 0; i < drop; ++i) {
    paths.push_back(platform::IndexPath::forRow(static_cast<int>(i), 0));
  }
  // The next page of history ends where the rows kept begin.
  const std::int64_t oldest = kit::millisOf(rows[drop]->model()->message->msgDate);
  // Late outcomes of their sends name no row.
  for (std::size_t i = 0; i < drop; ++i) s.sendStateTracker().forget(rows[i]);
  // The steps above index the untrimmed list, so the erase comes after them. It comes before
  // deleteRows because the table may ask for counts and cells during the deletion and must find
  // the shortened list.
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(drop));
  // Read before the deletion, which may move the offset itself. With 3000 removed, 3200 becomes
  // 200, while 1000 stops at 0.
  const QPointF offset = t->contentOffset();
  t->deleteRows(paths, platform::TableViewRowAnimation::None);
  // What the table showed stays where it was.
  t->setContentOffset(QPointF(offset.x(), std::max(0.0, offset.y() - removedHeight)));
  // Without a positive date there is no usable boundary, and the pager keeps its present position.
  if (oldest > 0) s.historyPager().continueBefore(std::to_string(oldest));
}

}  // namespace ovra
