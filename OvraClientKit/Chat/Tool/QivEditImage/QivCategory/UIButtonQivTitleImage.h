// The editor toolbox's image-and-title arrangement for a plain button, by edge insets: the
// image left, right, above or below the title with a space between, the title centred. The
// insets move what the button draws side by side (image, then title) to the arrangement.
//
//   qivtitleimage::qiv_setTitleImageLayoutStyle(*button, qivtitleimage::ImageTop, 6);
#pragma once

namespace ovra::platform {
class Button;
}

namespace ovra::qivtitleimage {

enum Style { ImageLeft = 0, ImageRight = 1, ImageTop = 2, ImageBottom = 3 };

// Styles 0 to 3; any other style keeps the insets there are.
void qiv_setTitleImageLayoutStyle(platform::Button& button, int style, double space);
void imageLeft(platform::Button& button, double space);
void imageRight(platform::Button& button, double space);
void imageTop(platform::Button& button, double space);
void imageBottom(platform::Button& button, double space);

}  // namespace ovra::qivtitleimage
