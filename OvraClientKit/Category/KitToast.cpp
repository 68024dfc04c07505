/*
 * Builds the toast style from the host's two colours and fixed metrics, and registers its maker
 * with the platform before the first toast goes out.
 */
#include "OvraClientKit/Category/KitToast.h"

#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/ui/FontAliases.h"

namespace ovra::kit::toast {

platform::ToastStyle kitToastStyle() {
  platform::ToastStyle style;
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  // Without a settings object, or with a colour left unset, the style keeps the platform's default
  // colour.
  if (info && info->Toast_backGroundColor) style.backgroundColor = *info->Toast_backGroundColor;
  if (info && info->Toast_textColor) style.textColor = *info->Toast_textColor;
  style.font = platform::FontAliases::shared().systemFont(14);
  style.lineHeight = 20;
  style.horizontalPadding = 26;
  style.verticalPadding = 8;
  style.cornerRadius = 8;
  style.minimumWidth = 16;
  style.minimumTopMargin = 60;
  style.minimumSideMargin = 40;
  return style;
}

void install() {
  // The static's initialiser runs on the first call only, so later toasts register nothing again.
  static const bool installed = [] {
    platform::Hud::setToastStyleMaker(&kitToastStyle);
    return true;
  }();
  (void)installed;
}

platform::View* show(const QString& text, platform::View* inView, platform::Duration duration) {
  install();
  return platform::Hud::showToast(text, inView, duration);
}

}  // namespace ovra::kit::toast
