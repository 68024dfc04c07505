/*
 * Builds the editor's row of tool buttons and swaps submenus in and out above it. A tap ends in
 * menuBtnClicked, which updates the button selection, shows or hides submenus, then passes a code
 * and dictionary to the selectEditMenu callback through report. Submenus are made on first use,
 * and each has a slot that remembers its address for good and owns it while it is off the menu.
 * The view tree owns it while it is shown. currentSubmenu_ names the submenu shown last and keeps
 * that value after it is hidden.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"

#include <QPointer>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuGraffitiView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuMosaicView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingView.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

QivEditMenuView::QivEditMenuView(const QRectF& frame) : platform::View(frame) {}

QivEditMenuView::~QivEditMenuView() = default;

// Values other than 1 and 2 leave the three lists as they are and only rebuild the row from them.
// The lists are matched by index, so their order must agree.
void QivEditMenuView::setEditObject(std::uint64_t editObject) {
  editObject_ = editObject;
  if (editObject == 1) {
    menuTypes = {kMenuGraffiti, kMenuText, kMenuClip};
    imageNames = {"QivEditImage_EditMenuGraffiti", "QivEditImage_EditMenuText",
                  "QivEditImage_EditMenuClipImage"};
    imageNamesSelected = {"QivEditImage_EditMenuGraffitiSelected", "QivEditImage_EditMenuText",
                          "QivEditImage_EditMenuClipImage"};
  } else if (editObject == 2) {
    menuTypes = {kMenuGraffiti, kMenuSticker, kMenuText, kMenuCut};
    imageNames = {"QivEditImage_EditMenuGraffiti", "EditMenuSticker", "QivEditImage_EditMenuText",
                  "EditMenuCut"};
    imageNamesSelected = {"QivEditImage_EditMenuGraffitiSelected", "EditMenuStickerSelected",
                          "QivEditImage_EditMenuText", "EditMenuCut"};
  }
  createEditMenus();
}

bool QivEditMenuView::isSubmenu(const platform::View* v) const {
  return v != nullptr && (v == graffiti_.view || v == sticking_.view || v == mosaic_.view);
}

void QivEditMenuView::createEditMenus() {
  // Walks a copy of the list, since removing a view changes the original. Submenus are skipped
  // because their slots still point at them.
  for (platform::View* v : std::vector<platform::View*>(subviews())) {
    if (!isSubmenu(v)) v->removeFromSuperview();
  }
  menuBtns_.clear();
  // The guard turns null when this view is destroyed, so a late tap does nothing.
  QPointer<QivEditMenuView> weak(this);
  const double h = bounds().height();
  for (std::size_t i = 0; i < menuTypes.size(); ++i) {
    // Buttons are 21 wide at a step of 53, so they start at x = 23, 76, 129 with gaps of 32, and
    // end 32 above the bottom edge.
    auto* button =
        addSubview(std::make_unique<platform::Button>(QRectF(23 + i * 53.0, h - 32 - 21, 21, 21)));
    // The tag carries the menu code that menuBtnClicked switches on.
    button->setTag(static_cast<int>(menuTypes[i]));
    if (i < imageNames.size()) button->setImage(kitUtils::kitImage(imageNames[i]));
    if (i < imageNamesSelected.size())
      button->setImage(kitUtils::kitImage(imageNamesSelected[i]), platform::kControlStateSelected);
    button->addTarget(platform::kControlEventTouchUpInside, [weak](platform::Button& b) {
      if (weak) weak->menuBtnClicked(b);
    });
    menuBtns_.push_back(button);
  }
}

void QivEditMenuView::report(std::uint64_t code, const platform::AnyMap& info) {
  if (selectEditMenu) selectEditMenu(code, info);
}

void QivEditMenuView::menuBtnClicked(platform::Button& button) {
  for (platform::Button* b : menuBtns_) {
    // At most one button stays selected: the tapped one flips, so a second tap clears it, and the
    // others are cleared.
    b->setSelected(b == &button ? !b->isSelected() : false);
  }
  switch (button.tag()) {
    case kMenuGraffiti: {
      QivSubmenuGraffitiView* palette = submenuGraffiti();
      hiddenView(palette);
      // Read after the toggle, so "hidden" reports the new state: false on the first tap, true on
      // the second.
      report(kMenuGraffiti,
             {{"hidden", palette->isHidden()}, {"lineColor", palette->currentColor}});
      break;
    }
    case kMenuSticker: {
      QivSubmenuStickingView* stickers = submenuSticking();
      hiddenView(stickers);
      report(kMenuSticker, {{"hidden", stickers->isHidden()}});
      break;
    }
    case kMenuMosaic: {
      QivSubmenuMosaicView* mosaic = submenuMosaic();
      hiddenView(mosaic);
      report(kMenuMosaic,
             {{"hidden", mosaic->isHidden()}, {"mosaicType", mosaic->currentTypeIndex}});
      break;
    }
    case kMenuText:
      // Safe before any submenu has been opened: slotOf gives null for a null view and the call
      // returns.
      hiddenView(currentSubmenu_, true);
      report(kMenuText, {{"hidden", true}});
      break;
    case kMenuCut:
      hiddenView(currentSubmenu_, true);
      report(kMenuCut, {});
      break;
    case kMenuClip:
      hiddenView(currentSubmenu_, true);
      report(kMenuClip, {{"hidden", false}});
      break;
    default:
      break;
  }
}

QivEditMenuView::Slot* QivEditMenuView::slotOf(platform::View* v) {
  if (!v) return nullptr;
  if (v == graffiti_.view) return &graffiti_;
  if (v == sticking_.view) return &sticking_;
  if (v == mosaic_.view) return &mosaic_;
  return nullptr;
}

void QivEditMenuView::hiddenView(platform::View* v) {
  if (!v) return;
  if (v == currentSubmenu_) {
    hiddenView(v, !v->isHidden());
  } else if (currentSubmenu_) {
    // Does nothing if the previous submenu is already hidden; the new one is shown either way.
    hiddenView(currentSubmenu_, true);
    hiddenView(v, false);
  } else {
    hiddenView(v, !v->isHidden());
  }
}

void QivEditMenuView::hiddenView(platform::View* v, bool hidden) {
  Slot* slot = slotOf(v);
  // The slot test must come first, because v may be null and isHidden would then be called on it.
  if (!slot || hidden == v->isHidden()) return;
  v->setHidden(hidden);
  if (hidden) {
    // Ownership moves from the view tree to the slot, so the submenu and its state survive until
    // it is shown again.
    if (v->superview() == this) slot->kept = v->takeFromSuperview();
    return;
  }
  // Set only when showing. After graffiti is hidden by a tap on text, the next graffiti tap still
  // finds it current and toggles it back on.
  currentSubmenu_ = v;
  if (slot->kept) {
    addSubview(std::move(slot->kept));
  } else {
    bringSubviewToFront(v);
  }
}

QivSubmenuGraffitiView* QivEditMenuView::submenuGraffiti() {
  if (graffiti_.view) return static_cast<QivSubmenuGraffitiView*>(graffiti_.view);
  const double width = platform::ScreenProfile::main().size().width();
  // The palette spans y = h - 105 to h - 81, which leaves 28 above the button tops at h - 53.
  auto palette =
      std::make_unique<QivSubmenuGraffitiView>(QRectF(0, bounds().height() - 81 - 24, width, 24));
  // Must start hidden, or the first request to show it would match its state and return before
  // adding it to the menu.
  palette->setHidden(true);
  QPointer<QivEditMenuView> weak(this);
  palette->selectedLineColor = [weak](const QColor& color) {
    if (weak) weak->report(kMenuGraffiti, {{"lineColor", color}});
  };
  palette->goBack = [weak] {
    if (weak) weak->report(kMenuGraffiti, {{"goBack", true}});
  };
  // The address is taken before the move, which empties the local pointer.
  graffiti_.view = palette.get();
  graffiti_.kept = std::move(palette);
  return static_cast<QivSubmenuGraffitiView*>(graffiti_.view);
}

QivSubmenuStickingView* QivEditMenuView::submenuSticking() {
  if (sticking_.view) return static_cast<QivSubmenuStickingView*>(sticking_.view);
  // Placed from the top of the strip, unlike the graffiti palette, which is measured from the
  // bottom.
  auto stickers = std::make_unique<QivSubmenuStickingView>(QRectF(0, 0, bounds().width(), 60));
  stickers->setHidden(true);
  QPointer<QivEditMenuView> weak(this);
  stickers->selectedImage = [weak](const QivImage& image) {
    // Reported as an image; its frames ride along with it.
    if (weak) weak->report(kMenuSticker, {{"image", static_cast<const platform::Image&>(image)}});
  };
  sticking_.view = stickers.get();
  sticking_.kept = std::move(stickers);
  return static_cast<QivSubmenuStickingView*>(sticking_.view);
}

// Neither list in setEditObject contains the mosaic code, so a tap gets here only if menuTypes was
// filled in another way.
QivSubmenuMosaicView* QivEditMenuView::submenuMosaic() {
  if (mosaic_.view) return static_cast<QivSubmenuMosaicView*>(mosaic_.view);
  auto mosaic = std::make_unique<QivSubmenuMosaicView>(QRectF(0, 0, bounds().width(), 60));
  mosaic->setHidden(true);
  QPointer<QivEditMenuView> weak(this);
  mosaic->selectedMosaicType = [weak](std::int64_t type) {
    if (weak) weak->report(kMenuMosaic, {{"mosaicType", type}});
  };
  mosaic->goBack = [weak] {
    if (weak) weak->report(kMenuMosaic, {{"goBack", true}});
  };
  mosaic_.view = mosaic.get();
  mosaic_.kept = std::move(mosaic);
  return static_cast<QivSubmenuMosaicView*>(mosaic_.view);
}

}  // namespace ovra
