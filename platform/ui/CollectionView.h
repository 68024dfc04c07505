// A vertically scrolling grid of sectioned items placed by a CollectionViewFlowLayout, built
// from a data source. Only items on screen have cells; cells that scroll away go back to a
// reuse pool, so live cell views follow the visible items, not the item count. Owned like any
// view; data source and delegate are not owned.
//
//   grid->registerClass<PhotoCell>("photo");
//   grid->flowLayout().setItemSize({80, 80});
//   grid->setDataSource(this);  grid->setDelegate(this);
//   ... in cellForItemAtIndexPath:
//   auto cell = view.dequeueReusableCell<PhotoCell>("photo", indexPath);
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/ScrollView.h"

namespace ovra::platform {

enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom };

class CollectionView : public ScrollView {
  Q_OBJECT

 public:
  using CellFactory = ReusePool<CollectionViewCell>::Factory;

  explicit CollectionView(const QRectF& frame = QRectF());
  ~CollectionView() override;

  void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource);
  void setDataSource(CollectionViewDataSource* dataSource);
  // Also becomes the scroll view delegate.
  void setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);
  void setDelegate(CollectionViewDelegate* delegate);
  // Changes take effect on the next reloadData() or layout.
  CollectionViewFlowLayout& flowLayout() { return layout_; }

  // --- Cells and reuse --------------------------------------------------------------------
  template <class T>
  void registerClass(const QString& reuseIdentifier) {
    registerFactory(reuseIdentifier,
                    [reuseIdentifier] { return std::make_unique<T>(reuseIdentifier); });
  }
  void registerFactory(const QString& reuseIdentifier, CellFactory factory);
  // A free cell, else a new one from the registration (nullptr when none is registered).
  std::unique_ptr<CollectionViewCell> dequeueReusableCell(const QString& reuseIdentifier,
                                                          const IndexPath& indexPath);
  template <class T>
  std::unique_ptr<T> dequeueReusableCell(const QString& reuseIdentifier,
                                         const IndexPath& indexPath) {
    std::unique_ptr<CollectionViewCell> cell = dequeueReusableCell(reuseIdentifier, indexPath);
    auto* typed = dynamic_cast<T*>(cell.get());
    if (!typed) return nullptr;
    cell.release();
    return std::unique_ptr<T>(typed);
  }
  std::size_t reusePoolSize() const { return pool_.size(); }

  // --- Data and geometry ------------------------------------------------------------------
  // Asks the data source and delegate again for counts and sizes; visible cells go back to
  // the pool and are asked for again on the next layout.
  void reloadData();
  int numberOfSections() const;
  int numberOfItemsInSection(int section) const;
  QRectF frameForItemAtIndexPath(const IndexPath& indexPath) const;
  // Item under point (bounds/content coordinates), or nullopt for gaps and insets.
  std::optional<IndexPath> indexPathForItemAtPoint(const QPointF& point) const;
  void scrollToItemAtIndexPath(const IndexPath& indexPath, CollectionViewScrollPosition position,
                               bool animated);

  // --- Visible cells and selection --------------------------------------------------------
  CollectionViewCell* cellForItemAtIndexPath(const IndexPath& indexPath) const;
  std::vector<CollectionViewCell*> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleItems() const;
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  std::optional<IndexPath> indexPathForSelectedItem() const { return selected_; }
  void selectItemAtIndexPath(const IndexPath& indexPath);
  void deselectItemAtIndexPath(const IndexPath& indexPath);

  void layoutSubviews() override;
  std::string debugDescription() const override;

  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;
  void touchesCancelled(const Touches& touches, const TouchEvent& event) override;

 protected:
  void contentOffsetDidChange() override;
  void boundsSizeDidChange(const QSizeF& oldSize) override;

 private:
  void ensureLoaded() const;
  void loadLayout();
  void layoutVisibleItems();
  CollectionViewCell* makeCell(const IndexPath& path);
  void recycle(const IndexPath& path, CollectionViewCell* cell);
  void recycleAllVisible();
  std::optional<IndexPath> itemUnderTouch(const Touches& touches) const;
  void setHighlightedItem(std::optional<IndexPath> item);

  DelegatePointer<CollectionViewDataSource> dataSource_;
  DelegatePointer<CollectionViewDelegate> delegate_;
  CollectionViewFlowLayout layout_;
  ReusePool<CollectionViewCell> pool_;
  std::map<IndexPath, CollectionViewCell*> visible_;
  bool loaded_ = false;
  bool inLayout_ = false;
  bool relayoutRequested_ = false;
  bool allowsSelection_ = true;
  std::optional<IndexPath> selected_;
  std::optional<IndexPath> highlighted_;
  std::optional<IndexPath> touchItem_;
};

}  // namespace ovra::platform
