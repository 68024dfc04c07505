/*
 * Shows the album in a collection view and mirrors the picker controller's state in a bottom bar.
 * The choice and the full-size flag live in PhotoPickerController; this class holds views and
 * fetched thumbnails and reads the rest afresh on each refresh. A tap on a circle goes through
 * didTapSelectButton to toggleSelection, and a change is followed by a reload of the cells and a
 * refresh of the bar. A tap elsewhere on an item opens the preview; viewWillAppear repeats both
 * steps, because the choice can change there.
 */
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerGridViewController.h"

#include <QPointer>
#include <algorithm>

#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerController.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerGridCell.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerIcons.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PickerBundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

namespace {

const QString kCellId = QStringLiteral("PhotoPickerGridCell");

// Megabytes with one decimal from 1048576 bytes up, whole kilobytes below: 1572864 gives (1.5M),
// 1048575 gives (1023K). The lower bound of 1 keeps small or unknown sizes from reading 0K, so 500
// bytes and 0 bytes both give (1K).
QString sizeText(std::uintmax_t bytes) {
  if (bytes >= 1024 * 1024) return QStringLiteral("(%1M)").arg(bytes / 1048576.0, 0, 'f', 1);
  return QStringLiteral("(%1K)").arg(std::max<std::uintmax_t>(1, bytes / 1024));
}

}  // namespace

PhotoPickerGridViewController::PhotoPickerGridViewController() {
  navigationItem().title = PickerBundle::text("Photos");
  navigationItem().hidesBackButton = true;
}

PhotoPickerGridViewController::~PhotoPickerGridViewController() = default;

// Null while this page is not on a PhotoPickerController's stack, so callers check the result
// before use.
PhotoPickerController* PhotoPickerGridViewController::picker() const {
  return dynamic_cast<PhotoPickerController*>(navigationController());
}

void PhotoPickerGridViewController::viewDidLoad() {
  platform::View* root = view();
  root->setBackgroundColor(Qt::white);
  auto& fonts = platform::FontAliases::shared();
  collectionView_ = root->addSubview(std::make_unique<platform::CollectionView>());
  collectionView_->setBackgroundColor(Qt::white);
  // The identifier must be the one cellForItemAtIndexPath dequeues with.
  collectionView_->registerClass<PhotoPickerGridCell>(kCellId);
  collectionView_->flowLayout().setMinimumInteritemSpacing(kItemMargin);
  collectionView_->flowLayout().setMinimumLineSpacing(kItemMargin);
  collectionView_->flowLayout().setSectionInset(
      {kItemMargin, kItemMargin, kItemMargin, kItemMargin});
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(static_cast<platform::CollectionViewDelegate*>(this));

  emptyLabel_ = root->addSubview(std::make_unique<platform::Label>());
  emptyLabel_->setText(PickerBundle::text("No Photos or Videos"));
  emptyLabel_->setFont(fonts.systemFont(16));
  emptyLabel_->setTextColor(QColor(153, 153, 153));
  emptyLabel_->setTextAlignment(platform::TextAlignment::Center);

  toolBar_ = root->addSubview(std::make_unique<platform::View>());
  toolBar_->setBackgroundColor(QColor(253, 253, 253));
  divider_ = toolBar_->addSubview(std::make_unique<platform::View>());
  divider_->setBackgroundColor(QColor(222, 222, 222));
  const QColor theme = picker() ? picker()->settings().iconThemeColor : QColor(67, 133, 255);

  previewButton_ = toolBar_->addSubview(std::make_unique<platform::Button>());
  previewButton_->setTitle(PickerBundle::text("Preview"));
  previewButton_->setTitleFont(fonts.systemFont(16));
  previewButton_->setTitleColor(Qt::black);
  previewButton_->setTitleColor(QColor(190, 190, 190), platform::kControlStateDisabled);
  previewButton_->addTarget(platform::kControlEventTouchUpInside, [this](platform::Button&) {
    // Previews a copy of the choice, so an item let go on the preview page does not vanish from
    // the pages being shown.
    if (auto* p = picker()) p->showPreview(p->selectedAssets(), 0);
  });

  originalPhotoButton_ = toolBar_->addSubview(std::make_unique<platform::Button>());
  originalPhotoButton_->setTitle(QStringLiteral(" ") + PickerBundle::text("Full image"));
  originalPhotoButton_->setTitleFont(fonts.systemFont(16));
  originalPhotoButton_->setTitleColor(Qt::black);
  originalPhotoButton_->setTitleColor(QColor(190, 190, 190), platform::kControlStateDisabled);
  // The transparent fill replaces ring's default dark one, which is meant for circles lying on
  // pictures.
  originalPhotoButton_->setImage(
      PhotoPickerIcons::ring(18, QColor(170, 170, 170), Qt::transparent));
  originalPhotoButton_->setImage(PhotoPickerIcons::disc(18, theme, true),
                                 platform::kControlStateSelected);
  originalPhotoButton_->setAdjustsImageWhenHighlighted(false);
  originalPhotoButton_->addTarget(platform::kControlEventTouchUpInside, [this](platform::Button&) {
    // Flips just the controller's flag; the button's look follows from it in the refresh below.
    if (auto* p = picker()) p->setSelectOriginalPhoto(!p->isSelectOriginalPhoto());
    refreshBottomToolBarStatus();
  });
  originalPhotoLabel_ = toolBar_->addSubview(std::make_unique<platform::Label>());
  originalPhotoLabel_->setFont(fonts.systemFont(16));
  originalPhotoLabel_->setTextColor(Qt::black);

  doneButton_ = toolBar_->addSubview(std::make_unique<platform::Button>());
  doneButton_->setTitleFont(fonts.systemFont(16));
  doneButton_->setTitleColor(theme);
  doneButton_->setTitleColor(QColor(theme.red(), theme.green(), theme.blue(), 110),
                             platform::kControlStateDisabled);
  doneButton_->addTarget(platform::kControlEventTouchUpInside, [this](platform::Button&) {
    if (auto* p = picker()) p->finish();
  });

  if (auto* p = picker()) {
    originalPhotoButton_->setHidden(!p->settings().allowPickingOriginalPhoto);
    auto& nav = navigationItem();
    nav.rightBarButtonItems = {{PickerBundle::text("Cancel"), platform::Image(),
                                [this] {
                                  if (auto* pk = picker()) pk->cancel();
                                },
                                nullptr}};
  }
  // Comes after the views are made, since the refresh fills in titles and states and then lays the
  // bar out.
  refreshBottomToolBarStatus();
}

void PhotoPickerGridViewController::viewWillAppear(bool animated) {
  if (auto* p = picker()) {
    // Back from the preview page, which has bars of its own.
    if (p->isNavigationBarHidden()) p->setNavigationBarHidden(false, animated);
    p->updateNavigationBar();
  }
  // Numbers and covers may be out of date after a visit to the preview page, where items can be
  // chosen and let go too.
  reloadVisibleCells();
  refreshBottomToolBarStatus();
}

void PhotoPickerGridViewController::viewDidLayoutSubviews() {
  const QRectF b = view()->bounds();
  const double bottom = platform::ScreenProfile::main().safeAreaInsets().bottom;
  const double barTop = b.height() - kToolBarHeight - bottom;
  // The bar reaches down through the bottom safe area, while its buttons stay within the upper
  // kToolBarHeight points.
  toolBar_->setFrame(QRectF(0, barTop, b.width(), kToolBarHeight + bottom));
  divider_->setFrame(QRectF(0, 0, b.width(), 0.5));
  collectionView_->setFrame(QRectF(0, 0, b.width(), barTop));
  emptyLabel_->setFrame(QRectF(0, barTop / 2 - 20, b.width(), 40));
  // At least one column, as the number divides the width below.
  const int columns = std::max(1, picker() ? picker()->settings().columnNumber : 4);
  // A row of n cells has n + 1 margins, counting both edges. The side is cut down to a thousandth
  // of a point so that rounding cannot make a row too wide and push its last cell to the next
  // line: width 320 with 3 columns gives (320 - 16) / 3 = 101.333, and the row takes 319.999.
  const double side = std::floor((b.width() - (columns + 1) * kItemMargin) / columns * 1000) / 1000;
  collectionView_->flowLayout().setItemSize(QSizeF(side, side));

  previewButton_->setFrame(QRectF(12, 0, 44, kToolBarHeight));
  const QSizeF original = originalPhotoButton_->sizeThatFits(QSizeF(200, kToolBarHeight));
  originalPhotoButton_->setFrame(QRectF(72, 0, original.width() + 4, kToolBarHeight));
  originalPhotoLabel_->setFrame(
      QRectF(originalPhotoButton_->frame().right() + 2, 0, 80, kToolBarHeight));
  const QSizeF done = doneButton_->sizeThatFits(QSizeF(200, kToolBarHeight));
  // The done button grows leftwards from a fixed 12-point right margin as its title gains a count:
  // a text 60 wide gives a width of 68, and a short one still gets 44.
  const double doneWidth = std::max(44.0, done.width() + 8);
  doneButton_->setFrame(QRectF(b.width() - doneWidth - 12, 0, doneWidth, kToolBarHeight));
}

int PhotoPickerGridViewController::numberOfItemsInSection(platform::CollectionView&, int) {
  return picker() ? static_cast<int>(picker()->assets().size()) : 0;
}

std::unique_ptr<platform::CollectionViewCell> PhotoPickerGridViewController::cellForItemAtIndexPath(
    platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  auto cell = collectionView.dequeueReusableCell<PhotoPickerGridCell>(kCellId, indexPath);
  PhotoPickerController* p = picker();
  // The cell is returned unconfigured when there is no picker or the index lies outside the
  // album's list.
  if (!p || indexPath.item() < 0 || indexPath.item() >= static_cast<int>(p->assets().size())) {
    return cell;
  }
  const auto& asset = p->assets()[static_cast<std::size_t>(indexPath.item())];
  const auto& s = p->settings();
  cell->configure(asset, p->selectionNumber(asset.localIdentifier), p->canSelect(asset),
                  p->showsSelectButtons(), s.showPhotoCannotSelectLayer, s.cannotSelectLayerColor,
                  s.iconThemeColor);
  const int index = indexPath.item();
  // Keeps the index, not the asset; didTapSelectButton checks it against the list again at the
  // time of the tap.
  cell->onSelect = [this, index] { didTapSelectButton(index); };
  const auto known = thumbnails_.find(asset.localIdentifier);
  if (known != thumbnails_.end()) {
    cell->setThumbnail(known->second);
  } else {
    QPointer<PhotoPickerGridCell> weakCell(cell.get());
    // The request may outlive this page, so the callback tests this weak pointer before it touches
    // any member. It works only while a shared_ptr owns the controller; otherwise it is expired
    // from the start and the pictures are dropped.
    std::weak_ptr<ViewController> weak = weak_from_this();
    const double side = collectionView.flowLayout().itemSize().width();
    p->imageService().thumbnail(
        asset, side, [weakCell, weak, this, id = asset.localIdentifier](const platform::Image& i) {
          if (weak.expired()) return;
          // Stored even when the cell has gone or changed, so the next cell for this asset finds
          // the picture without a request.
          thumbnails_[id] = i;
          // The cell may have been recycled for another asset while the picture was loading.
          // QPointer covers a destroyed cell, the identifier a reused one.
          if (weakCell && weakCell->assetIdentifier() == id) weakCell->setThumbnail(i);
        });
  }
  return cell;
}

void PhotoPickerGridViewController::didSelectItemAtIndexPath(
    platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  collectionView.deselectItemAtIndexPath(indexPath);
  // Opens the whole album at the tapped item, whereas the preview button shows just the chosen
  // ones.
  if (auto* p = picker()) p->showPreview(p->assets(), static_cast<std::size_t>(indexPath.item()));
}

void PhotoPickerGridViewController::didTapSelectButton(int index) {
  PhotoPickerController* p = picker();
  if (!p || index < 0 || index >= static_cast<int>(p->assets().size())) return;
  // A refused toggle changed nothing, so there is nothing to redraw.
  if (!p->toggleSelection(p->assets()[static_cast<std::size_t>(index)])) return;
  // One toggle can affect other cells: letting go the first of three chosen items turns numbers 2
  // and 3 into 1 and 2, and may change which items can be chosen.
  reloadVisibleCells();
  refreshBottomToolBarStatus();
}

void PhotoPickerGridViewController::reloadVisibleCells() {
  // Reloads the collection view's data as a whole; before viewDidLoad there is no view and nothing
  // happens.
  if (collectionView_) collectionView_->reloadData();
}

void PhotoPickerGridViewController::refreshBottomToolBarStatus() {
  PhotoPickerController* p = picker();
  // doneButton_ is the last view viewDidLoad creates, so once it is set the others used here exist
  // too. Keep it last when adding views to the bar.
  if (!p || !doneButton_) return;
  const std::size_t n = p->selectedCount();
  emptyLabel_->setHidden(!p->assets().empty());
  previewButton_->setEnabled(n >= 1);
  doneButton_->setEnabled(p->doneEnabled());
  const QString title = p->doneTitle();
  doneButton_->setTitle(title);
  doneButton_->setTitle(title, platform::kControlStateDisabled);
  originalPhotoButton_->setEnabled(n >= 1);
  // The toggle looks selected only with something chosen, but the controller's flag stays as it
  // was: with the flag on, letting go the last item clears the mark, and choosing one again brings
  // it back. The enabled state must be set first, as it is read here.
  originalPhotoButton_->setSelected(p->isSelectOriginalPhoto() &&
                                    originalPhotoButton_->isEnabled());
  originalPhotoLabel_->setHidden(!originalPhotoButton_->isSelected());
  if (p->isSelectOriginalPhoto()) {
    std::uintmax_t bytes = 0;
    // The sum is worked out anew on each refresh, with one file size lookup per chosen item; an
    // item of unknown size adds 0.
    for (const auto& a : p->selectedAssets()) bytes += p->imageService().fileSize(a);
    originalPhotoLabel_->setText(sizeText(bytes));
  }
  // New titles change the widths of the buttons, so the frames are worked out again.
  // viewDidLayoutSubviews must therefore not call this method, or the two would recurse without
  // end.
  viewDidLayoutSubviews();
}

}  // namespace ovra
