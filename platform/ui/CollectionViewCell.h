// One item of a CollectionView: a content view for the item's own subviews, selection and
// highlight state, and a reuse identifier. The collection view owns cells on screen and in its
// reuse pool; a dequeued cell belongs to the caller until returned from cellForItemAtIndexPath.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ovra::platform {

class CollectionViewCell : public View {
  Q_OBJECT

 public:
  explicit CollectionViewCell(const QString& reuseIdentifier = QString());
  ~CollectionViewCell() override;

  const QString& reuseIdentifier() const { return reuseIdentifier_; }
  // Subviews of the item go here; it covers the cell.
  View& contentView() { return *contentView_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // Called when the collection view hands the cell out again; reset item state here.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  std::string debugDescription() const override;

 private:
  QString reuseIdentifier_;
  View* contentView_ = nullptr;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ovra::platform
