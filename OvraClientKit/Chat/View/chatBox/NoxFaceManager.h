// The kit's emoji catalogues, read once from OvraClient.bundle and shared by every caller:
// the live one (osNormal_face.plist: the emoji board, the input text view, message rows and
// text measuring) and the two of the older board (emoji.plist, gif_face.plist); plus the
// plain text builder that shows emoji codes as pictures in recall and unsupported rows.
//
//   auto faces = NoxFaceManager::customEmotion();          // nullptr when unreadable
//   AttributedString s = NoxFaceManager::transferMessageString(text, font, colour, 20);
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "OvraClientKit/Chat/Model/YodEmotion.h"

class QColor;
class QFont;

namespace ovra::platform {
class AttributedString;
}  // namespace ovra::platform

namespace ovra {

class NoxFaceManager {
 public:
  using Catalogue = std::vector<std::shared_ptr<const YodEmotion>>;

  // The catalogue of "OvraClient.bundle/<file>", read on the first call that finds it and then
  // the same array every time; nullptr (and a new try next time) while it cannot be read.
  static std::shared_ptr<const Catalogue> customEmotion();
  static std::shared_ptr<const Catalogue> emojiEmotion();
  static std::shared_ptr<const Catalogue> gifEmotion();
  // Characters (code points) of the longest face name among the catalogues whose pictures the
  // boards put in the input box (0 when none can be read): a picture is one unit in the box
  // and its code in the text sent.
  static std::size_t longestFaceName();
  // The first record of the live catalogue named faceName, or nullptr.
  static std::shared_ptr<const YodEmotion> customEmotionNamed(std::string_view faceName);

  // Records of a catalogue file (an array of dictionaries) in the main resource folder,
  // in file order; nullptr when missing or not an array.
  static std::shared_ptr<const Catalogue> readCatalogue(std::string_view resourceName);

  // The text in font and colour with each code of the live catalogue as its picture,
  // lineHeight square; nothing else is recognised.
  static platform::AttributedString transferMessageString(std::string_view text, const QFont& font,
                                                          const QColor& foreColor,
                                                          double lineHeight);

  // Empties the three slots (tests pointing at another bundle).
  static void resetForTesting();
};

}  // namespace ovra
