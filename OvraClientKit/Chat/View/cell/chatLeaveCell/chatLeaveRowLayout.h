// What the field rows of the leave-a-message form share: the label and required-mark look
// and the placement of both after a title is given.
#pragma once

#include <QString>

namespace ovra {

namespace platform {
class Label;
class View;
}  // namespace platform

namespace chatleave {

// The black 15-point label at (20, 10) with its default text.
platform::Label* addTitleLabel(platform::View& contentView, const QString& defaultText);
// The red "*", not yet in a row.
platform::Label* addMustLabel(platform::View& contentView);
// Sizes the label to the title (measured bold) and shows the mark after it when must is "1".
void placeTitle(platform::Label& title, platform::Label& must, const QString& text,
                const QString& mustText);
// The border, corner and colours of the input boxes.
void styleInputBox(platform::View& box);

}  // namespace chatleave
}  // namespace ovra
