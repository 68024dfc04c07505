// The editor's bottom strip: a row of tool buttons and, above them, the selected tool's
// submenu. Every tap, in the row or in a submenu, is reported through selectEditMenu with a
// menu code and a dictionary ("hidden", "lineColor", "goBack", "mosaicType", "image").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Any.h"
#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class Button;
}

class QivSubmenuGraffitiView;
class QivSubmenuMosaicView;
class QivSubmenuStickingView;

class QivEditMenuView : public platform::View {
 public:
  // Menu codes, shared with the editor (0 is its state without a tool).
  enum : std::uint64_t {
    kMenuNone = 0,
    kMenuGraffiti = 1,
    kMenuText = 2,
    kMenuSticker = 3,
    kMenuCut = 4,
    kMenuMosaic = 5,
    kMenuClip = 6,
  };

  explicit QivEditMenuView(const QRectF& frame = QRectF());
  ~QivEditMenuView() override;

  std::uint64_t editObject() const { return editObject_; }
  // 1 photo (graffiti, text, clip), 2 video (graffiti, sticker, text, cut); rebuilds the row.
  void setEditObject(std::uint64_t editObject);

  std::function<void(std::uint64_t, const platform::AnyMap&)> selectEditMenu;

  std::vector<std::uint64_t> menuTypes;
  std::vector<std::string> imageNames;
  std::vector<std::string> imageNamesSelected;
  const std::vector<platform::Button*>& menuBtns() const { return menuBtns_; }
  platform::View* currentSubmenu() const { return currentSubmenu_; }
  QivSubmenuGraffitiView* submenuGraffiti();
  QivSubmenuStickingView* submenuSticking();
  QivSubmenuMosaicView* submenuMosaic();

  void createEditMenus();
  void menuBtnClicked(platform::Button& button);
  // Shows v and hides the current one, or toggles v when it is the current one.
  void hiddenView(platform::View* v);
  void hiddenView(platform::View* v, bool hidden);

 private:
  struct Slot {
    platform::View* view = nullptr;
    std::unique_ptr<platform::View> kept;  // while out of the menu
  };
  Slot* slotOf(platform::View* v);
  void report(std::uint64_t code, const platform::AnyMap& info);
  bool isSubmenu(const platform::View* v) const;

  std::uint64_t editObject_ = 0;
  std::vector<platform::Button*> menuBtns_;
  platform::View* currentSubmenu_ = nullptr;
  Slot graffiti_;
  Slot sticking_;
  Slot mosaic_;
};

}  // namespace ovra
