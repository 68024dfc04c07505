// The order card of a commodity-card message: order number, time, picture, title, subtitle,
// price, transport status and the card's extra-information lines, which fold to three and
// unfold again. The fold flag and the changed row height live in the row's KoxMessageFrame;
// the delegate (the chat screen) reloads the row. A tap on the middle half of the card
// raises LumvoRouterClickCommodityCardEvent with the row's view model as a JSON object.
//
//   cell->setModelFrame(frame);  cell->setCurrentIndexPath(path);  cell->setDelegate(screen);
#pragma once

#include <memory>
#include <string>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/foundation/Json.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewDataSource.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
class TableView;
class View;
}  // namespace ovra::platform

namespace ovra {

class KoxMessageModel;
class KoxNoxMessage;
class NoxChatMessageCommodityCardDetailsCellDelegate;

class NoxChatMessageCommodityCardDetailsCell : public NoxChatMessageBaseCell,
                                               public platform::TableViewDataSource {
 public:
  static constexpr std::size_t kFoldedLines = 3;
  static constexpr double kLineHeight = 21;

  // The card fields both commodity rows read, from the record's extra (a received card or
  // the host's offer); absent texts are "".
  struct Card {
    std::string subTitle;
    std::string descriptions;
    std::string price;
    std::string time;
    std::string img;
    std::string status;
    platform::Json extraInfo = platform::Json::array();
  };
  static Card cardOf(const KoxNoxMessage& record);
  // Shows the picture at url through the image loading service, or hides the view for "".
  static void showPicture(platform::ImageView& view, const std::string& url);
  // The row view model as a JSON object, as the host receives it for a card tap.
  static platform::Json modelDictionary(const KoxMessageModel& model);

  explicit NoxChatMessageCommodityCardDetailsCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());
  ~NoxChatMessageCommodityCardDetailsCell() override;

  platform::View* view() const { return view_; }
  platform::Label* orderNumber() const { return orderNumber_; }
  platform::Label* time() const { return time_; }
  platform::Label* commodityTitle() const { return commodityTitle_; }
  platform::Label* commoditySubTitle() const { return commoditySubTitle_; }
  platform::Label* price() const { return price_; }
  platform::Label* transportStatus() const { return transportStatus_; }
  platform::ImageView* commodityPic() const { return commodityPic_; }
  platform::Button* foldAndUnfoldBtn() const { return foldAndUnfoldBtn_; }
  platform::ImageView* foldAndUnfoldIcon() const { return foldAndUnfoldIcon_; }
  platform::TableView* transportDetails() const { return transportDetails_; }
  platform::Button* btn() const { return btn_; }
  const platform::Json& extraInfo() const { return extraInfo_; }
  const std::shared_ptr<KoxMessageFrame>& cardModelFrame() const { return cardModelFrame_; }

  const platform::IndexPath& currentIndexPath() const { return currentIndexPath_; }
  void setCurrentIndexPath(const platform::IndexPath& path) { currentIndexPath_ = path; }
  void setDelegate(const std::shared_ptr<NoxChatMessageCommodityCardDetailsCellDelegate>& d);

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  // The card body takes the bubble colour of its side; the shared bubble stays hidden.
  void setBubbleColor(bool isSender) override;
  void btnAction();
  void didClickFoldAndUnfoldBtnAction();

  int numberOfRowsInSection(platform::TableView& tableView, int section) override;
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;

 private:
  void placeCard();
  void showFoldState(bool folded);

  platform::View* view_ = nullptr;
  platform::Label* orderNumber_ = nullptr;
  platform::Label* time_ = nullptr;
  platform::ImageView* commodityPic_ = nullptr;
  platform::Label* commodityTitle_ = nullptr;
  platform::Label* commoditySubTitle_ = nullptr;
  platform::Label* price_ = nullptr;
  platform::Label* transportStatus_ = nullptr;
  platform::Button* foldAndUnfoldBtn_ = nullptr;
  platform::ImageView* foldAndUnfoldIcon_ = nullptr;
  platform::TableView* transportDetails_ = nullptr;
  platform::Button* btn_ = nullptr;
  platform::Json extraInfo_ = platform::Json::array();
  std::shared_ptr<KoxMessageFrame> cardModelFrame_;
  platform::IndexPath currentIndexPath_;
  std::weak_ptr<NoxChatMessageCommodityCardDetailsCellDelegate> delegate_;
  bool linesOnSender_ = false;
};

}  // namespace ovra
