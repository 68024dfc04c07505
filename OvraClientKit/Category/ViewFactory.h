// View factories the kit adds to every view: each makes a configured view, adds it as a
// subview of parent and returns it (parent owns it). Also the username setters of labels and
// image views.
//
//   Label* name = viewfactory::labelWithFontSize(*cell, 12, Qt::gray);
//   Button* retry = viewfactory::buttonWithType(*cell, viewfactory::ButtonType::Custom,
//                                               Image::named("OvraClient.bundle/x"));
#pragma once

#include <QString>

class QColor;

namespace ovra::platform {
class Button;
class Image;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace ovra::platform

namespace ovra::kit::viewfactory {

using platform::Button;
using platform::Image;
using platform::ImageView;
using platform::Label;
using platform::ScrollView;
using platform::View;

// The button kinds: a system button has a tinted title, a custom one none.
enum class ButtonType { Custom, System };

// One line in "PingFangSC-Regular" at fontSize, text in color.
Label* labelWithFontSize(View& parent, double fontSize, const QColor& color);
View* cg_view(View& parent);
View* viewWithBgColor(View& parent, const QColor& color);
// With the image when it is not null.
ImageView* imageViewWithImage(View& parent, const Image& image);
// A clear button of the kind.
Button* buttonWithType(View& parent, ButtonType type);
Button* buttonWithType(View& parent, ButtonType type, const QString& title,
                       const QColor& titleColor, const QColor& backgroundColor);
Button* buttonWithType(View& parent, ButtonType type, const QString& title,
                       const QColor& titleColor, const QColor& backgroundColor, const Image& image);
Button* buttonWithType(View& parent, ButtonType type, const Image& backgroundImage);
Button* buttonWithType(View& parent, ButtonType type, const Image& backgroundImage,
                       const Image& selectedBackgroundImage);
// No scroll indicators, interactive, zero insets, scrolling and bouncing on.
ScrollView* scrollView(View& parent);

// A label's text from a user name (the base cell's setUsername).
void setTextWithUsername(Label& label, const QString& username);
// Nothing: avatars by user name are not loaded here.
void imageWithUsername(ImageView& imageView, const QString& username, const Image& placeholder);

}  // namespace ovra::kit::viewfactory
