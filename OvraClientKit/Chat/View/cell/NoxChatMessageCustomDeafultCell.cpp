#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomDeafultCell.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Json.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TextAttachment.h"
#include "platform/ui/TextAttributes.h"

namespace ovra {
namespace {

using platform::Json;

QFont regular16() { return platform::FontAliases::shared().font("PingFangSC-Regular", 16); }

std::string stringOf(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// "duration" as an integer, from a number or a numeric text.
std::int64_t integerOf(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return 0;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    const double d = it->get<double>();
    return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<std::int64_t>(d) : 0;
  }
  if (it->is_string()) {
    try {
      return std::stoll(it->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

NoxChatMessageCustomDeafultCell::NoxChatMessageCustomDeafultCell(platform::TableViewCellStyle style,
                                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  auto& view = contentView();
  shareTitleLabel_ = view.addSubview(std::make_unique<platform::RichLabel>());
  shareTitleLabel_->setNumberOfLines(1);
  shareTitleLabel_->setFont(regular16());
  shareTitleLabel_->setTextColor(QColor(102, 102, 102));
  midLine_ = view.addSubview(std::make_unique<platform::View>());
  midLine_->setBackgroundColor(Qt::gray);
  pictureView_ = view.addSubview(std::make_unique<platform::ImageView>());
  titleLabel_ = view.addSubview(std::make_unique<platform::RichLabel>());
  titleLabel_->setNumberOfLines(1);
  titleLabel_->setFont(platform::FontAliases::shared().font("Helvetica-Bold", 16));
  titleLabel_->setTextColor(QColor(38, 38, 38));
  content_ = view.addSubview(std::make_unique<platform::RichLabel>());
  content_->setNumberOfLines(0);
  content_->setFont(regular16());
  chatLabel_ = view.addSubview(std::make_unique<platform::RichLabel>());
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setFont(regular16());
  chatLabel_->setTextColor(QColor(40, 39, 36));
}

platform::AttributedString NoxChatMessageCustomDeafultCell::showAttributedToHtml(
    const QString& html) {
  return platform::AttributedString::fromHtml(html);
}

void NoxChatMessageCustomDeafultCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const auto& model = *frame->model();
  if (!model.message->content.hasValue()) return;
  readLabel()->setFrame(frame->unReadLabelF);
  const auto json = model.message->contentJson();
  if (!json || !json->is_object()) return;
  auto bodyIt = json->find("body");
  const Json* body = bodyIt != json->end() && bodyIt->is_object() ? &*bodyIt : nullptr;

  auto templateIt = json->find("template");
  if (templateIt != json->end() && templateIt->is_string() &&
      templateIt->get<std::string>() == "kox-rtcMedia") {
    chatLabel_->setFrame(frame->chatLabelF);
    if (!body || !body->contains("stopAction")) return;
    const std::string text = kitUtils::transferStopAction(
        stringOf(*body, "stopAction"), model.isSender, integerOf(*body, "duration"));
    platform::TextAttributes font;
    font.font = chatLabel_->font();
    platform::AttributedString a(QString::fromStdString(text), font);
    auto audio = body->find("onlyAudio");
    const bool onlyAudio = audio != body->end() && audio->is_boolean() && audio->get<bool>();
    const QColor textColour = model.isSender ? QColor(Qt::white) : QColor(Qt::black);
    const std::string iconName = onlyAudio ? "stopActionAudio" : "stopActionVideo";
    platform::TextAttachment icon;
    icon.image = model.isSender ? bundleImage(iconName, textColour) : bundleImage(iconName);
    // The layout widens a call record by 20 points for the icon; a larger one would push the
    // last character onto a line the label has no room for.
    const double h = std::min(QFontMetricsF(chatLabel_->font()).height(), 20.0);
    icon.bounds = QRectF(0, -4, h, h);
    const auto iconText = platform::AttributedString::withAttachment(icon, font);
    if (model.isSender) {
      a.append(iconText);
    } else {
      a.insert(0, iconText);
    }
    platform::TextAttributes colour;
    colour.foregroundColor = textColour;
    a.addAttributes({0, a.length()}, colour);
    chatLabel_->setAttributedText(a);
    return;
  }

  const QRectF t = frame->custShareTitleF;
  shareTitleLabel_->setFrame(t);
  pictureView_->setFrame(frame->custPictureF);
  midLine_->setFrame(QRectF(t.x(), t.bottom() + 1, t.width(), 1));
  titleLabel_->setFrame(frame->custTitleF);
  content_->setFrame(frame->custContentF);
  const Json none = Json::object();
  const Json& b = body ? *body : none;
  const auto blankOr = [&](const char* key) {
    const std::string v = stringOf(b, key);
    return kitUtils::isBlankString(v) ? QString() : QString::fromStdString(v);
  };
  shareTitleLabel_->setText(blankOr("shareTitle"));
  titleLabel_->setText(blankOr("title"));
  const QString html = blankOr("content");
  content_->setAttributedText(html.isEmpty() ? platform::AttributedString()
                                             : showAttributedToHtml(html));
  const std::string url = stringOf(b, "imgUrl");
  platform::media::ImageLoadingService::shared().setImage(*pictureView_, url, "share/" + url,
                                                          bundleImage("loadImgErr"));
}

}  // namespace ovra
