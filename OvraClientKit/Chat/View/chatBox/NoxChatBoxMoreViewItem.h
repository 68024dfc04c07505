// One entry of the more-board: an icon on a white rounded tile with its title beneath,
// 56 x 88 points. The creator sets its action type and position; taps reach the button.
#pragma once

#include <QString>
#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class Label;
}  // namespace ovra::platform

namespace ovra {

class NoxChatBoxMoreViewItem : public platform::View {
 public:
  static constexpr QSizeF kSize{56, 88};
  static constexpr double kButtonSide = 56;

  explicit NoxChatBoxMoreViewItem(const QRectF& frame = QRectF());
  ~NoxChatBoxMoreViewItem() override;

  // Plain item, then title, image name, index and type set in that order.
  static std::unique_ptr<NoxChatBoxMoreViewItem> createChatBoxMoreItemWithTitle(
      const QString& title, const QString& imageName, int index, int type);

  QString title() const;
  void setTitle(const QString& title);
  const QString& imageName() const { return imageName_; }
  // Also shows the image of that name in its own colours.
  void setImageName(const QString& imageName);
  int index() const { return index_; }
  void setIndex(int index) { index_ = index; }
  // 0 album, 1 camera, 2 file, 3 transfer to an agent, 4 end the chat, others the host's.
  // Not named type(): that would override the scene item's own type, which the graphics
  // scene reads to tell item classes apart.
  int itemType() const { return type_; }
  void setItemType(int type) { type_ = type; }

  platform::Button* button();
  platform::Label* titleLabel();

  // Forwarded to the button (the tag stays on the item too).
  template <class F>
  int addTarget(unsigned events, F action);
  void setItemTag(int tag);

  void layoutSubviews() override;

 protected:
  // Button and title follow every frame change at once.
  void boundsSizeDidChange(const QSizeF& oldSize) override;

 private:
  void placeSubviews();
  QString imageName_;
  int index_ = 0;
  int type_ = 0;
  platform::Button* button_ = nullptr;
  platform::Label* titleLabel_ = nullptr;
};

}  // namespace ovra

#include "platform/ui/Button.h"

namespace ovra {
template <class F>
int NoxChatBoxMoreViewItem::addTarget(unsigned events, F action) {
  return button()->addTarget(events, std::move(action));
}
}  // namespace ovra
