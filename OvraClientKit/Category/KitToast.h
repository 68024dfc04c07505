// The kit's toast: the platform toast with the look the host's look-and-feel settings give
// ("Toast_backGroundColor", "Toast_textColor"), read once when the toast configuration is
// first made; later changes of the settings do not reach it.
//
//   kit::toast::show(QStringLiteral("保存图片成功"), view(), 2s);
#pragma once

#include <QString>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/Hud.h"

namespace ovra::platform {
class View;
}  // namespace ovra::platform

namespace ovra::kit::toast {

// The kit's toast configuration from the current look-and-feel settings.
platform::ToastStyle kitToastStyle();
// Makes the kit's configuration the one toasts are made with (once per process).
void install();
// Shows text as a toast in inView (nullptr: the key window) for duration.
platform::View* show(const QString& text, platform::View* inView = nullptr,
                     platform::Duration duration = platform::Hud::kDefaultDuration);

}  // namespace ovra::kit::toast
