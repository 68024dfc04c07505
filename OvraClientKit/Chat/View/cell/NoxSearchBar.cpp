/*
 * Sets up a text field once, in its constructor, as a rounded search box with a picture at its
 * left; the factory makes one with an empty frame for its owner to place.
 */
#include "OvraClientKit/Chat/View/cell/NoxSearchBar.h"

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"

namespace ovra {

NoxSearchBar::NoxSearchBar(const QRectF& frame) : platform::TextField(frame) {
  setFont(platform::FontAliases::shared().systemFont(13));
  setPlaceholder(QStringLiteral("搜索"));
  setBackgroundColor(Qt::white);
  auto icon = std::make_unique<platform::ImageView>(QRectF(0, 0, 30, 30));
  icon->setImage(NoxChatMessageBaseCell::bundleImage("icon--sousuotubiao"));
  icon->setContentMode(platform::ContentMode::ScaleAspectFit);
  // The field takes ownership of the icon, so it is configured fully before the move.
  setLeftView(std::move(icon));
  setLeftViewMode(platform::TextFieldViewMode::Always);
  setCornerRadius(5);
  // Without clipping, content reaching into the corners would be drawn past the rounded edge.
  setClipsToBounds(true);
  setReturnKeyType(platform::ReturnKeyType::Search);
}

std::unique_ptr<NoxSearchBar> NoxSearchBar::searchBar() { return std::make_unique<NoxSearchBar>(); }

}  // namespace ovra
