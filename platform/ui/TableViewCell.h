// One row of a TableView: a content view for the row's own subviews, the optional built-in
// labels of the cell styles, selection and highlight state, and a reuse
// identifier. The table owns cells on screen and in its reuse pool; a cell taken with
// dequeueReusableCell() belongs to the caller until handed back from cellForRowAtIndexPath.
#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <memory>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace ovra::platform {

class Button;
class ImageView;
class Label;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };

class TableViewCell : public View {
  Q_OBJECT

 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                         const QString& reuseIdentifier = QString());
  ~TableViewCell() override;

  const QString& reuseIdentifier() const { return reuseIdentifier_; }
  TableViewCellStyle cellStyle() const { return style_; }
  // Subviews of the row go here; it covers the cell.
  View& contentView() { return *contentView_; }
  // Built-in labels, made on first use.
  Label& textLabel();
  Label& detailTextLabel();
  // Built-in image at the row's leading edge, made on first use; the labels move right of
  // it while it shows an image.
  ImageView& imageView();
  bool hasImageView() const { return imageView_ != nullptr; }
  bool hasTextLabel() const { return textLabel_ != nullptr; }

  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  // Shown behind the content; the selected one while selected or highlighted.
  void setBackgroundView(std::unique_ptr<View> view);
  View* backgroundView() const { return backgroundView_; }
  void setSelectedBackgroundView(std::unique_ptr<View> view);

  // Separator drawn at the bottom edge (set by the table).
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& insets) { separatorInset_ = insets; }
  void setSeparator(bool shown, const QColor& color);

  // Swipe-to-delete (driven by the table): the content slides left by offset, uncovering a
  // delete button at the right edge. The button is made on first use.
  void showDeleteButton(const QString& title, std::function<void()> action);
  Button* deleteButton() const { return deleteButton_; }
  double deleteButtonWidth() const;
  double swipeOffset() const { return swipeOffset_; }
  void setSwipeOffset(double offset, bool animated);

  // Called when the table hands the cell out again; reset row-specific state here.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 private:
  void updateBackgrounds();
  void placeSwipe(bool hideClosed);

  TableViewCellStyle style_;
  QString reuseIdentifier_;
  View* contentView_ = nullptr;
  Label* textLabel_ = nullptr;
  Label* detailTextLabel_ = nullptr;
  ImageView* imageView_ = nullptr;
  View* backgroundView_ = nullptr;
  View* selectedBackgroundView_ = nullptr;
  Button* deleteButton_ = nullptr;
  std::function<void()> deleteAction_;
  double swipeOffset_ = 0;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  bool selected_ = false;
  bool highlighted_ = false;
  EdgeInsets separatorInset_{0, 15, 0, 0};
  bool separatorShown_ = false;
  QColor separatorColor_ = QColor(200, 199, 204);
};

}  // namespace ovra::platform
