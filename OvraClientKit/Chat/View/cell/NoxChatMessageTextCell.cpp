#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"

#include <QPointer>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/foundation/Regex.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

namespace ovra {
namespace {

constexpr const char* kUrlPattern =
    R"((((http[s]{0,1}|ftp)://[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,4})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)|(www.[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,4})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)|(((http[s]{0,1}|ftp)://|)((?:(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))\.){3}(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d))))(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)))";
constexpr const char* kEmojiPattern = R"((\[[a-zA-Z0-9\/\u4e00-\u9fa5]+\]))";
constexpr const char* kPhonePattern = R"((\d{3}-\d{8}|\d{4}-\d{7}|\d{11}))";
constexpr const char* kOrderPattern = R"(([a-zA-Z0-9_]{5,}))";

QFont rowFont() { return platform::FontAliases::shared().font("PingFangSC-Regular", 16); }

const platform::Regex& letterPattern() {
  static const platform::Regex re =
      *platform::Regex::make("[a-zA-Z_]+", platform::kRegexCaseInsensitive);
  return re;
}

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

const platform::Regex* NoxChatMessageTextCell::messagePattern() {
  static const std::optional<platform::Regex> re = []() -> std::optional<platform::Regex> {
    // Appended in place: a chain of string temporaries trips GCC 12's -Warray-bounds.
    std::string pattern;
    for (const char* part : {kUrlPattern, kEmojiPattern, kPhonePattern, kOrderPattern}) {
      if (!pattern.empty()) pattern += '|';
      pattern += part;
    }
    auto made = platform::Regex::make(pattern, platform::kRegexCaseInsensitive);
    if (!made) return std::nullopt;
    return *made;
  }();
  return re ? &*re : nullptr;
}

QColor NoxChatMessageTextCell::highlightColor() { return QColor::fromRgbF(0.093, 0.492, 1.0, 1); }

NoxChatMessageTextCell::NoxChatMessageTextCell(platform::TableViewCellStyle style,
                                               const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  chatLabel_ = contentView().addSubview(std::make_unique<platform::RichLabel>());
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setFont(rowFont());
  chatLabel_->setTextColor(QColor(40, 39, 36));
  chatLabel_->setUserInteractionEnabled(true);
}

QColor NoxChatMessageTextCell::setTextLabelColor(bool isSender) {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  const auto colour = isSender ? info->senderText_Color : info->receiveText_Color;
  return colour.value_or(isSender ? QColor(Qt::white) : QColor(40, 39, 36));
}

platform::AttributedString NoxChatMessageTextCell::transferMessageString(std::string_view text,
                                                                         const QFont& font,
                                                                         const QColor& foreColor,
                                                                         double lineHeight) {
  return transferMessageString(*this, text, font, foreColor, lineHeight);
}

platform::AttributedString NoxChatMessageTextCell::transferMessageString(platform::View& source,
                                                                         std::string_view text,
                                                                         const QFont& font,
                                                                         const QColor& foreColor,
                                                                         double lineHeight) {
  platform::AttributedString out = KitTextEngine::importHtml(text);
  const platform::TextRange whole{0, out.length()};
  platform::ParagraphStyle paragraph;
  paragraph.lineBreakMode = platform::LineBreakMode::CharWrap;
  out.setParagraphStyle(whole, paragraph);

  // Link targets, each with the run nearest the start.
  std::vector<std::pair<QString, platform::TextRange>> links;
  out.enumerateRuns(whole, [&](platform::TextRange range, const platform::TextAttributes& a) {
    if (!a.link || a.link->isEmpty()) return;
    for (const auto& l : links) {
      if (l.first == *a.link) return;
    }
    links.emplace_back(*a.link, range);
  });

  const platform::Regex* pattern = messagePattern();
  if (!pattern) return out;

  platform::TextAttributes look;
  look.foregroundColor = foreColor;
  look.font = font;
  out.addAttributes(whole, look);

  QPointer<platform::View> self(&source);
  auto highlight = [&](platform::TextRange range, std::string_view event,
                       std::optional<std::string> content) {
    auto h = std::make_shared<platform::TextHighlight>();
    h->color = highlightColor();
    h->pressedBackground = QColor(0, 0, 0, static_cast<int>(0.22 * 255));
    const std::string name(event);
    h->tapAction = [self, name, content](platform::TextRange, const QString& tapped) {
      if (!self) return;
      self->routerEvent(name, {{"content", content ? *content : utf8(tapped)}});
    };
    platform::TextAttributes a;
    a.highlight = h;
    out.addAttributes(range, a);
  };
  for (const auto& [target, range] : links) {
    highlight(range, LumvoRouterClickEventUrl, utf8(target));
  }

  struct Replacement {
    std::string face;
    platform::TextRange range;
  };
  std::vector<Replacement> replacements;
  const std::string plain = utf8(out.string());
  const auto faces = NoxFaceManager::customEmotion();
  for (const platform::RegexMatch& m : pattern->matches(plain)) {
    const std::string found = platform::Regex::textOf(plain, m.range());
    if (found.rfind("http", 0) == 0 || found.rfind("www", 0) == 0 || found.rfind("ftp", 0) == 0) {
      highlight(m.range(), LumvoRouterClickEventUrl, std::nullopt);
    } else if (found.size() >= 2 && found.front() == '[' && found.back() == ']') {
      if (!faces) continue;
      for (const auto& face : *faces) {
        if (face && face->face_name == found) {
          replacements.push_back({found, m.range()});
          break;
        }
      }
    } else if (letterPattern().test(found)) {
      highlight(m.range(), LumvoRouterClickEventOrderNumber, std::nullopt);
    } else {
      highlight(m.range(), LumvoRouterClickEventPhone, std::nullopt);
    }
  }
  for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
    out.replaceCharacters(it->range, KitTextEngine::emojiAttachment(it->face, font, lineHeight));
  }
  platform::TextAttributes last;
  last.font = font;
  out.addAttributes({0, out.length()}, last);
  // The font over a picture resets its kern; put it back.
  platform::TextAttributes kern;
  kern.kern = KitTextEngine::kEmojiKern;
  for (const auto& [index, attachment] : out.attachments()) out.addAttributes({index, 1}, kern);
  return out;
}

void NoxChatMessageTextCell::colourMentions(platform::AttributedString& text,
                                            const KoxNoxMessage& record) const {
  const auto extra = kitUtils::dictionaryWithJsonString(record.extraText());
  if (!extra || !extra->is_object()) return;
  const auto it = extra->find("atNameList");
  if (it == extra->end() || !it->is_string()) return;
  const std::string content = record.contentText();
  const QString names = QString::fromStdString(it->get<std::string>());
  for (const QString& name : names.split(',')) {
    if (name.isEmpty() || content.find(utf8(name)) == std::string::npos) continue;
    const platform::TextRange at = text.find(name);
    if (at.location == platform::kNotFound) continue;
    platform::TextAttributes red;
    red.foregroundColor = QColor(255, 59, 48);
    text.addAttributes(at, red);
  }
}

void NoxChatMessageTextCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const auto& model = *frame->model();
  chatLabel_->setFrame(frame->chatLabelF);
  readLabel()->setFrame(frame->unReadLabelF);
  const QFont font = rowFont();
  chatLabel_->setFont(font);
  chatLabel_->setNumberOfLines(0);
  const QColor colour = setTextLabelColor(model.isSender);
  platform::AttributedString text = transferMessageString(model.message->contentText(), font,
                                                          colour, KitTextEngine::lineHeight(font));
  colourMentions(text, *model.message);
  const QSizeF used =
      KitTextEngine::layoutSize(text, KitTextEngine::labelStyle(font), frame->chatLabelF.width());
  chatLabel_->setText(QString());
  QRectF f = chatLabel_->frame();
  f.setSize(QSizeF(used.width(), std::min(used.height(), frame->chatLabelF.height())));
  chatLabel_->setFrame(f);
  chatLabel_->setAttributedText(text);
  chatLabel_->setFont(font);
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setLineBreakMode(platform::LineBreakMode::CharWrap);
}

void NoxChatMessageTextCell::urlSkip(const std::string& text) {
  routerEvent(std::string(HuvRouterEventURLSkip), {{"url", text}});
}

platform::ViewController* NoxChatMessageTextCell::getCurrentViewController() const {
  return kitUtils::Vog_GetController();
}

}  // namespace ovra
