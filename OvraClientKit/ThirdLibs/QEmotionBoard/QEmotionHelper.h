// The process-wide list of the emoji board's items, and a converter from text with emoji
// codes to attributed text with their pictures, backed by a cache of one-picture strings.
//
//   QEmotionHelper::sharedEmotionHelper().setEmotionArray(items);
//   AttributedString shown = helper.attributedStringByText("hi[微笑]", font);
#pragma once

#include <QFont>
#include <QString>
#include <map>
#include <optional>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotion.h"
#include "platform/foundation/Regex.h"
#include "platform/ui/AttributedString.h"

namespace ovra {

class QEmotionHelper {
 public:
  // The platform's text views lay attachments out afresh each time, so a cached
  // piece gains nothing: conversions build new pictures by default.
  static constexpr bool kConverterUsesCache = false;

  static QEmotionHelper& sharedEmotionHelper();

  const QEmotion::List& emotionArray() const { return emotionArray_; }
  // Stores the list and rebuilds the image map at once.
  void setEmotionArray(QEmotion::List emotions);
  // Display name -> picture; items without a picture of their identifier's name stay out.
  const std::map<QString, platform::Image>& cacheTotalImageDictionary();
  std::size_t cachedPieceCount() const { return cacheAttributedDictionary_.size(); }

  // text with every code that has a picture replaced by it; other codes stay text.
  platform::AttributedString attributedStringByText(const QString& text, const QFont& font);
  platform::AttributedString attributedStringByText(const QString& text, const QFont& font,
                                                    bool useCache);
  // The one-picture string of code, nullopt when the code has no picture.
  std::optional<platform::AttributedString> obtainAttributedStringByImageKey(const QString& code,
                                                                             const QFont& font,
                                                                             bool useCache);
  // The converter's pattern: "[" + ASCII letters, digits or CJK ideographs + "]".
  const platform::Regex& regularExpression() const { return regularExpression_; }

  QEmotionHelper();

 private:
  QEmotion::List emotionArray_;
  std::optional<std::map<QString, platform::Image>> cacheTotalImageDictionary_;
  std::map<QString, platform::AttributedString> cacheAttributedDictionary_;
  platform::Regex regularExpression_;
};

}  // namespace ovra
