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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusingListView.h"

namespace ovra::platform {

enum class CollectionViewScrollPosition { None, Top, CenteredVertically, Bottom };

class CollectionView : public ReusingListView<CollectionView, CollectionViewCell,
                                              CollectionViewDataSource, CollectionViewDelegate> {
  Q_OBJECT

 public:
  explicit CollectionView(const QRectF& frame = QRectF());
  ~CollectionView() override;

  // Changes take effect on the next reloadData() or layout.
  CollectionViewFlowLayout& flowLayout() { return layout_; }

  // --- Cells and reuse --------------------------------------------------------------------
  template <class T>
  void registerClass(const QString& reuseIdentifier) {
    registerFactory(reuseIdentifier,
                    [reuseIdentifier] { return std::make_unique<T>(reuseIdentifier); });
  }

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
  CollectionViewCell* cellForItemAtIndexPath(const IndexPath& indexPath) const {
    return visibleCell(indexPath);
  }
  std::vector<IndexPath> indexPathsForVisibleItems() const { return visiblePaths(); }
  std::optional<IndexPath> indexPathForSelectedItem() const { return selected_; }
  void selectItemAtIndexPath(const IndexPath& indexPath);
  void deselectItemAtIndexPath(const IndexPath& indexPath);

  void layoutSubviews() override;
  std::string debugDescription() const override;

  void touchesBegan(const Touches& touches, const TouchEvent& event) override;

 private:
  void loadData() override;
  std::vector<IndexPath> pathsIn(const QRectF& rect) const override;
  QRectF frameForPath(const IndexPath& path) const override;
  bool containsPath(const IndexPath& path) const override;
  std::optional<IndexPath> pathAtPoint(const QPointF& point) const override;
  std::unique_ptr<CollectionViewCell> cellFromDataSource(const IndexPath& path) override;
  void selectFromTouch(const IndexPath& path) override;
  void reflowForWidth() override;

  CollectionViewFlowLayout layout_;
};

}  // namespace ovra::platform
