// A horizontally scrolling row of text tabs with a marker under the selected tab (style 0) or
// a rounded highlight behind it (any other style). Every layout rebuilds the tabs and selects
// the last one; a tap tells the delegate the tab's index, then selects it.
//
//   auto tabs = MirpSegmentControl::mirpSegmentControlWithFrame(
//       frame, {"热门", "账户"}, 0, {Qt::gray, Qt::black, Qt::blue});
//   tabs->setDelegate(owner);
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "OvraClientKit/Base/OvraBaseView.h"
#include "platform/ui/Button.h"  // the accessors below read QPointers of these
#include "platform/ui/ScrollView.h"

namespace ovra {

class MirpSegmentControlDelegate;

class MirpSegmentControl : public OvraBaseView {
 public:
  static constexpr double kGap = 12;
  static constexpr int kTagBase = 1000;

  // colors: title, selected title, marker.
  MirpSegmentControl(const QRectF& frame, std::vector<QString> items, unsigned styleType,
                     std::vector<QColor> colors);
  static std::unique_ptr<MirpSegmentControl> mirpSegmentControlWithFrame(
      const QRectF& frame, std::vector<QString> items, unsigned styleType,
      std::vector<QColor> colors);

  void reloadDataWithDatas(std::vector<QString> items);
  // Appends title and then "请选择".
  void reloadDataWithData(const QString& title);
  // An index without a tab changes nothing.
  void setSelectedSegmentIndex(int index);
  int selectedSegmentIndex() const { return selectedSegmentIndex_; }

  std::shared_ptr<MirpSegmentControlDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MirpSegmentControlDelegate>& d) { delegate_ = d; }

  const std::vector<QString>& itemNames() const { return itemNames_; }
  const std::vector<platform::Button*>& storageAllBtn() const { return storageAllBtn_; }
  const std::vector<double>& widthBtnArray() const { return widthBtnArray_; }
  platform::ScrollView* bottomView() const { return bottomView_.data(); }
  platform::View* underline() const { return underline_.data(); }
  platform::Button* tempBtn() const { return tempBtn_.data(); }
  unsigned styleType() const { return styleType_; }

 protected:
  void setupSubviews() override;
  void boundsSizeDidChange(const QSizeF& oldSize) override;

 private:
  void reloadLayoutWithData();
  void btnAction(platform::Button& button);
  void selectedBtn(platform::Button* button);

  std::vector<QString> itemNames_;
  std::vector<platform::Button*> storageAllBtn_;
  std::vector<double> widthBtnArray_;
  QPointer<platform::ScrollView> bottomView_;
  QPointer<platform::View> underline_;
  QPointer<platform::Button> tempBtn_;
  bool isPerformAnimation_ = false;
  unsigned styleType_ = 0;
  QColor btnTitleColor_;
  QColor btnSelectedColor_;
  QColor underColor_;
  std::weak_ptr<MirpSegmentControlDelegate> delegate_;
  int selectedSegmentIndex_ = 0;
};

}  // namespace ovra
