/*
 * Lists the run files as table rows with a tick on the chosen one and a note below naming the one
 * in use. The list is read once at setup and then drives both the row count and the table's
 * height. A tap saves that row's path and reloads the table, so the tick is worked out again from
 * the saved choice.
 */
#include "HostSettingsViewController.h"

#include <filesystem>

#include "HostRunFiles.h"
#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Base/OvraBaseTableViewCell.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"

namespace host {

using namespace ovra::platform;

HostSettingsViewController::HostSettingsViewController() { setTitle(QStringLiteral("设置")); }

void HostSettingsViewController::setupSubviews() {
  // Filled before the table gets its data source, since the row callbacks index into it.
  runFiles_ = HostRunFiles::candidates();
  View& root = *view();
  root.setBackgroundColor(QColor(245, 248, 249));
  auto* header = root.addSubview(std::make_unique<Label>(QRectF(16, 12, 343, 36)));
  header->setFont(FontAliases::shared().font("PingFangSC-Regular", 13));
  header->setTextColor(QColor(120, 120, 120));
  header->setNumberOfLines(2);
  header->setText(QStringLiteral("客服服务的运行文件（重新启动后生效）"));
  auto table =
      std::make_unique<ovra::OvraBaseTableView>(QRectF(0, 56, 375, 400), TableViewStyle::Grouped);
  table->setRowHeight(64);
  table->setDataSource(this);
  table->setDelegate(this);
  table_ = root.addSubview(std::move(table));
  auto* note = root.addSubview(std::make_unique<Label>(QRectF(16, 0, 343, 40)));
  note->setFont(FontAliases::shared().font("PingFangSC-Regular", 12));
  note->setTextColor(QColor(150, 150, 150));
  note->setNumberOfLines(2);
  note->setText(QStringLiteral("当前：") + QString::fromStdString(HostRunFiles::current()));
  note_ = note;
}

void HostSettingsViewController::viewDidLayoutSubviews() {
  OvraBaseViewController::viewDidLayoutSubviews();
  const QRectF b = view()->bounds();
  const double rows = 64.0 * double(runFiles_.size());
  // The table is as tall as its rows, capped so the note still fits: at a height of 700 the cap is
  // 580, the table ends at 636 and the note spans 644 to 684. Three files need only 193.
  table_->setFrame(QRectF(0, 56, b.width(), std::min(rows + 1, b.height() - 120)));
  note_->setFrame(QRectF(16, table_->frame().bottom() + 8, b.width() - 32, 40));
}

int HostSettingsViewController::numberOfRowsInSection(TableView&, int) {
  return static_cast<int>(runFiles_.size());
}

std::unique_ptr<TableViewCell> HostSettingsViewController::cellForRowAtIndexPath(
    TableView&, const IndexPath& indexPath) {
  auto cell = std::make_unique<TableViewCell>(TableViewCellStyle::Subtitle);
  const std::string& path = runFiles_[std::size_t(indexPath.row)];
  // With nothing saved the tick falls on the file in use. When --run-file overrides a saved
  // choice, the tick stays on the saved one while the note names the other.
  const std::string chosen =
      HostRunFiles::chosen().empty() ? HostRunFiles::current() : HostRunFiles::chosen();
  const std::filesystem::path file(path);
  // The folder tells apart files that share the name run.json: build/run/demo/run.json shows as
  // demo.
  cell->textLabel().setText(QString::fromStdString(file.parent_path().filename().string()) +
                            (path == chosen ? QStringLiteral("  ✓") : QString()));
  cell->textLabel().setFont(FontAliases::shared().font("PingFangSC-Medium", 16));
  cell->detailTextLabel().setText(QString::fromStdString(path));
  cell->detailTextLabel().setFont(FontAliases::shared().font("PingFangSC-Regular", 12));
  return cell;
}

void HostSettingsViewController::didSelectRowAtIndexPath(TableView& table,
                                                         const IndexPath& indexPath) {
  HostRunFiles::choose(runFiles_[std::size_t(indexPath.row)]);
  table.reloadData();
}

}  // namespace host
