/*
 * Makes views that are added to their parent before they are configured. Each factory hands a
 * unique_ptr to addSubview and returns the plain pointer it gets back, so callers borrow the view
 * and must not delete it. The button overloads build on one another, from a clear button up to one
 * with title, colours and image, and what a later step sets replaces what an earlier one set.
 */
#include "OvraClientKit/Category/ViewFactory.h"

#include <QColor>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ovra::kit::viewfactory {
namespace {

// The default tint of system buttons.
const QColor kSystemTint(0, 122, 255);

}  // namespace

Label* labelWithFontSize(View& parent, double fontSize, const QColor& color) {
  auto* label = parent.addSubview(std::make_unique<Label>());
  label->setTextColor(color);
  label->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", fontSize));
  label->setNumberOfLines(1);
  return label;
}

View* cg_view(View& parent) { return parent.addSubview(std::make_unique<View>()); }

View* viewWithBgColor(View& parent, const QColor& color) {
  View* view = cg_view(parent);
  view->setBackgroundColor(color);
  return view;
}

ImageView* imageViewWithImage(View& parent, const Image& image) {
  auto* view = parent.addSubview(std::make_unique<ImageView>());
  // A null image is skipped, so the new view stays as it was constructed.
  if (!image.isNull()) view->setImage(image);
  return view;
}

Button* buttonWithType(View& parent, ButtonType type) {
  auto* button = parent.addSubview(std::make_unique<Button>());
  button->setBackgroundColor(Qt::transparent);
  // A Custom button keeps the title colour that Button starts with.
  if (type == ButtonType::System) button->setTitleColor(kSystemTint);
  return button;
}

Button* buttonWithType(View& parent, ButtonType type, const QString& title,
                       const QColor& titleColor, const QColor& backgroundColor) {
  // The title colour given here replaces the system tint, and the background colour replaces the
  // clear one, so System and Custom buttons come out alike from this overload.
  Button* button = buttonWithType(parent, type);
  button->setTitle(title);
  button->setTitleColor(titleColor);
  button->setBackgroundColor(backgroundColor);
  return button;
}

Button* buttonWithType(View& parent, ButtonType type, const QString& title,
                       const QColor& titleColor, const QColor& backgroundColor,
                       const Image& image) {
  Button* button = buttonWithType(parent, type, title, titleColor, backgroundColor);
  button->setImage(image);
  return button;
}

Button* buttonWithType(View& parent, ButtonType type, const Image& backgroundImage) {
  // No title colour is passed in this overload, so a System button keeps its tint for a title set
  // later.
  Button* button = buttonWithType(parent, type);
  button->setBackgroundImage(backgroundImage);
  return button;
}

Button* buttonWithType(View& parent, ButtonType type, const Image& backgroundImage,
                       const Image& selectedBackgroundImage) {
  Button* button = buttonWithType(parent, type, backgroundImage);
  // This adds the picture for the selected state only; the other one was set by the call above
  // without naming a state.
  button->setBackgroundImage(selectedBackgroundImage, platform::kControlStateSelected);
  return button;
}

ScrollView* scrollView(View& parent) {
  auto* scroll = parent.addSubview(std::make_unique<ScrollView>());
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setUserInteractionEnabled(true);
  scroll->setContentInset(platform::EdgeInsets{});
  scroll->setScrollEnabled(true);
  scroll->setBounces(true);
  return scroll;
}

void setTextWithUsername(Label& label, const QString& username) { label.setText(username); }

// The placeholder is not applied either, so the image view keeps the picture it had.
void imageWithUsername(ImageView&, const QString&, const Image&) {}

}  // namespace ovra::kit::viewfactory
