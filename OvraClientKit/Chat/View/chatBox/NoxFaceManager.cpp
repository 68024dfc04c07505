/*
 * Reads the emoji catalogues from property lists into shared records and answers lookups on them.
 * The three catalogue getters go through one helper that fills a process-wide slot on the first
 * successful read and returns it from then on. Name lookup and the longest-name count build on
 * those getters, while the text builder hands its emoji replacement to KitTextEngine.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"

#include "platform/foundation/FieldTable.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <algorithm>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/ui/AttributedString.h"

namespace ovra {
namespace {

using CataloguePtr = std::shared_ptr<const NoxFaceManager::Catalogue>;

struct CatalogueSlots {
  CataloguePtr custom;
  CataloguePtr emoji;
  CataloguePtr gif;
};

CatalogueSlots& catalogueSlots() {
  static CatalogueSlots s;
  return s;
}

// A failed read leaves the slot null, so the next call tries the file again. An empty array is a
// successful read and is kept.
CataloguePtr cached(CataloguePtr& slot, std::string_view file) {
  if (!slot)
    slot = NoxFaceManager::readCatalogue(std::string("OvraClient.bundle/") + std::string(file));
  return slot;
}

}  // namespace

std::shared_ptr<const NoxFaceManager::Catalogue> NoxFaceManager::readCatalogue(
    std::string_view resourceName) {
  auto path = platform::ResourceBundle::main().pathForResource(resourceName);
  if (!path) return nullptr;
  auto list = platform::readPropertyList(*path);
  // The message is taken from the error just when reading failed; a list that was read but has the
  // wrong shape has no error to ask.
  if (!list || !list->is_array()) {
    KIT_DEBUG("emoji catalogue unreadable: ", list ? "not an array" : list.error().message);
    return nullptr;
  }
  auto out = std::make_shared<Catalogue>();
  for (const auto& item : *list) {
    auto record = std::make_shared<YodEmotion>();
    // An entry that does not decode is left out and the rest keep their order, so positions here
    // can differ from those in the file.
    if (YodEmotion::fields().decode(*record, item)) out->push_back(std::move(record));
  }
  return out;
}

std::shared_ptr<const NoxFaceManager::Catalogue> NoxFaceManager::customEmotion() {
  return cached(catalogueSlots().custom, "osNormal_face.plist");
}

std::shared_ptr<const NoxFaceManager::Catalogue> NoxFaceManager::emojiEmotion() {
  // Must be noted before cached fills the slot. The path is logged on each call until a read
  // succeeds, then no more.
  const bool first = !catalogueSlots().emoji;
  auto catalogue = cached(catalogueSlots().emoji, "emoji.plist");
  if (first) {
    auto path = platform::ResourceBundle::main().resolve("OvraClient.bundle/emoji.plist");
    KIT_DEBUG("emojiEmotion path = ", path ? path->string() : std::string());
  }
  return catalogue;
}

std::shared_ptr<const NoxFaceManager::Catalogue> NoxFaceManager::gifEmotion() {
  return cached(catalogueSlots().gif, "gif_face.plist");
}

std::size_t NoxFaceManager::longestFaceName() {
  std::size_t longest = 0;
  for (const auto& catalogue : {customEmotion(), emojiEmotion(), gifEmotion()}) {
    if (!catalogue) continue;
    for (const auto& record : *catalogue) {
      // Counts code points, not bytes: "[微笑]" is 4 here although it takes 8 bytes in UTF-8.
      const auto chars =
          static_cast<std::size_t>(QString::fromStdString(record->face_name).toUcs4().size());
      longest = std::max(longest, chars);
    }
  }
  return longest;
}

std::shared_ptr<const YodEmotion> NoxFaceManager::customEmotionNamed(std::string_view faceName) {
  auto catalogue = customEmotion();
  // An empty name is refused up front, since it would otherwise match a record that has no face
  // name. The comparison below is exact, including case.
  if (!catalogue || faceName.empty()) return nullptr;
  for (const auto& record : *catalogue) {
    if (record->face_name == faceName) return record;
  }
  return nullptr;
}

platform::AttributedString NoxFaceManager::transferMessageString(std::string_view text,
                                                                 const QFont& font,
                                                                 const QColor& foreColor,
                                                                 double lineHeight) {
  platform::TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = foreColor;
  platform::AttributedString out(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), attributes);
  // Works in place on the finished string, so the font and colour set above already cover the
  // whole text when codes are replaced.
  KitTextEngine::replaceEmojiCodes(out, font, lineHeight, false);
  return out;
}

// Catalogues handed out earlier stay valid, as their holders share ownership; the next getter call
// reads its file afresh.
void NoxFaceManager::resetForTesting() { catalogueSlots() = CatalogueSlots{}; }

}  // namespace ovra
