// The recall notice: a centred grey pill with a white notice such as "对方撤回了一条消息". When
// the notice offers "重新编辑", those words are blue and a tap on them hands the recalled text
// back to the input box (kKoxRecalledMessageAgainEditNotification). A notice built
// without a sender name ("(null)") shows the sender's id until the sender's alias arrives; the
// record keeps the name and the row is laid out again.
//
//   cell->setModelFrame(frame);   // frame of a TypeRevoke row
#pragma once

#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/ui/AttributedString.h"

namespace ovra::platform {
class RichLabel;
}

namespace ovra {

class KoxContactDetail;
class KoxRowText;

class NoxChatMessageRevokeCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageRevokeCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::RichLabel* chatLabel() const { return chatLabel_; }
  // The notice the row shows, as its layout model made it (empty before a row is shown).
  const platform::AttributedString& attributedStr() const;

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void setupLayoutWithModelFrame(const std::shared_ptr<KoxMessageFrame>& frame);
  // A tap at point (label coordinates): inside "重新编辑" it posts the recalled text.
  void tapAction(const QPointF& point);
  // Where the characters of range are drawn in the label (label coordinates).
  QRectF boundingRectForCharacterRange(platform::TextRange range) const;

  // Seam for tests: the sender alias lookup (KoxClient's profile request otherwise).
  using AliasRequest = std::function<void(
      const std::string& userId, std::function<void(std::shared_ptr<KoxContactDetail>)> success,
      std::function<void(std::int64_t code, const std::string& text)> error)>;
  static void setAliasRequestForTesting(AliasRequest request);

 private:
  static void fillSenderName(QPointer<NoxChatMessageRevokeCell> cell,
                             const std::shared_ptr<KoxMessageFrame>& frame,
                             const std::string& name);

  platform::RichLabel* chatLabel_ = nullptr;
  std::shared_ptr<const KoxRowText> shownText_;
};

}  // namespace ovra
