/*
 * Shows one chat session as a table row: round avatar, name, message preview, date and unread
 * badge. The table hands out a new or reused cell, then setSession() stores the session and fills
 * every part from it, and layoutSubviews() places the parts. Sessions whose isContact is -1 get
 * their name and picture from an asynchronous contact request. Its answer is compared with the
 * stored session, so that a row reused in the meantime isn't overwritten.
 */
#include "OvraClientKit/Session/OvraSessionBaseCell.h"

#include <QPointer>
#include <utility>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace ovra {
namespace {

constexpr const char* kReuseIdentifier = "cell";
constexpr const char* kMentionPrefix = "［有人@我］";

// One slot shared by all cells. While it is empty, contact requests go to KoxClient; a function
// set here takes their place.
OvraSessionBaseCell::ContactRequest& contactRequest() {
  static OvraSessionBaseCell::ContactRequest request;
  return request;
}

// Loaded on first use and then shared by all rows.
const platform::Image& placeholder() {
  static const platform::Image image = kitUtils::kitImage("default_avatar");
  return image;
}

// Gives an empty string when the value isn't an object, the key is missing or its value isn't
// text, so callers need no checks of their own.
std::string stringValue(const platform::Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Without a latest message, or with a template not known here, the general custom label is used.
// For "kox-rtcMedia" only a boolean true in body.onlyAudio gives the voice call label; a missing
// or differently typed value counts as a video call.
QString customPreview(const KoxSession& session) {
  std::optional<platform::Json> json;
  if (session.latestMessage) {
    json = KoxLibUtils::dictionaryWithJsonString(session.latestMessage->encodeWithCoder());
  }
  const std::string templ = json ? stringValue(*json, "template") : std::string();
  if (templ == "kox-rtcMedia") {
    bool onlyAudio = false;
    const auto body = json->find("body");
    if (body != json->end() && body->is_object()) {
      const auto audio = body->find("onlyAudio");
      onlyAudio = audio != body->end() && audio->is_boolean() && audio->get<bool>();
    }
    return onlyAudio ? QStringLiteral("[语音通话]") : QStringLiteral("[视频通话]");
  }
  if (templ == "kox-dravoReportFile") return QStringLiteral("[文件]");
  return QStringLiteral("[自定义消息]");
}

}  // namespace

void OvraSessionBaseCell::setContactRequestForTesting(ContactRequest request) {
  contactRequest() = std::move(request);
}

OvraSessionBaseCell::OvraSessionBaseCell(const QString& reuseIdentifier)
    : OvraSessionBaseTableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier) {
  auto& fonts = platform::FontAliases::shared();
  // contentView() takes ownership of each subview; the members only point to them, so they are
  // valid as long as the view keeps its children.
  avatarImageView_ = contentView().addSubview(std::make_unique<platform::ImageView>());
  usernameLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  usernameLabel_->setFont(fonts.systemFont(15));
  usernameLabel_->setTextColor(QColor(38, 38, 38));
  dateLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  dateLabel_->setTextAlignment(platform::TextAlignment::Right);
  dateLabel_->setFont(fonts.systemFont(11));
  dateLabel_->setTextColor(QColor(187, 187, 187));
  messageLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  messageLabel_->setFont(fonts.systemFont(13));
  messageLabel_->setTextColor(QColor(102, 102, 102));
  unreadLabel_ = contentView().addSubview(std::make_unique<platform::Button>());
  unreadLabel_->setBackgroundColor(Qt::red);
  unreadLabel_->setTitleColor(Qt::white);
  unreadLabel_->setTitleFont(fonts.systemFont(10));
  unreadLabel_->setCornerRadius(7);
  unreadLabel_->setClipsToBounds(true);
  unreadLabel_->setContentEdgeInsets(platform::EdgeInsets{1, 5, 1, 5});
}

std::unique_ptr<OvraSessionBaseCell> OvraSessionBaseCell::cellWithTableView(
    platform::TableView& tableView) {
  // A reused cell still shows its former session until setSession() is called on it.
  auto cell = tableView.dequeueReusableCell<OvraSessionBaseCell>(kReuseIdentifier);
  if (!cell) cell = std::make_unique<OvraSessionBaseCell>(kReuseIdentifier);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  return cell;
}

void OvraSessionBaseCell::layoutSubviews() {
  // Set before the base class lays out, so that its layout already works with zero.
  leftFreeSpace = 0;
  OvraSessionBaseTableViewCell::layoutSubviews();
  const double h = bounds().height();
  const double w = contentView().bounds().width();
  // The avatar's size follows the row's height. In a row 72 high and 375 wide it is 32 by 32 at
  // (16, 20), the text starts at 58, the date at 259, and the text is 259 - 5 - 58 = 196 wide.
  const QRectF avatar(16, 20, h - 40, h - 40);
  avatarImageView_->setFrame(avatar);
  avatarImageView_->setCornerRadius(avatar.width() / 2);
  avatarImageView_->setClipsToBounds(true);
  const QRectF date(w - 16 - 100, 21, 100, 14);
  dateLabel_->setFrame(date);
  const double textX = avatar.right() + 10;
  const double textW = date.left() - 5 - textX;
  const QRectF name(textX, 19, textW, 18);
  usernameLabel_->setFrame(name);
  const QRectF message(textX, name.bottom() + 2, textW, 17);
  messageLabel_->setFrame(message);
  // Centred on the message line: with that line at 39 to 56 the badge runs from 40 to 55. It
  // starts right of the text column's end, so the two don't overlap.
  unreadLabel_->setFrame(QRectF(w - 16 - 30, message.center().y() - 7.5, 30, 15));
}

// With nothing unread the badge isn't hidden but emptied and painted in the row's background
// colour. That is why the other branch has to set red again on a reused row. 99 is shown as a
// number, 100 and above as "99+".
void OvraSessionBaseCell::fillBadge(int unreadCount) {
  if (unreadCount <= 0) {
    unreadLabel_->setTitle(QString());
    unreadLabel_->setBackgroundColor(backgroundColor());
    return;
  }
  unreadLabel_->setTitle(unreadCount >= 100 ? QStringLiteral("99+") : QString::number(unreadCount));
  unreadLabel_->setBackgroundColor(Qt::red);
}

void OvraSessionBaseCell::loadAvatar(const std::string& url) {
  if (url.empty()) {
    // Cancels a load still running for this view, which could otherwise put the former session's
    // picture over the placeholder.
    platform::media::ImageLoadingService::shared().cancel(*avatarImageView_);
    avatarImageView_->setImage(placeholder());
    return;
  }
  platform::media::ImageLoadingService::shared().setImage(*avatarImageView_, url,
                                                          "session-avatar/" + url, placeholder());
}

void OvraSessionBaseCell::fillNameAndAvatar() {
  auto session = session_;
  // Any value but -1 means that the session already carries its name and picture. A blank title
  // falls back to targetId, and an empty targetId to a single space.
  if (session->isContact != -1) {
    std::string name = session->sessionTitle;
    if (KoxLibUtils::isBlankString(name))
      name = session->targetId.empty() ? " " : session->targetId;
    usernameLabel_->setText(QString::fromStdString(name));
    loadAvatar(session->portraitUrl);
    return;
  }
  // Turns null when the cell is destroyed, so a late answer can tell. The callbacks also hold the
  // session itself, which keeps it alive until they are done.
  QPointer<OvraSessionBaseCell> self(this);
  // Rows are reused: an answer only lands on the row still showing the session it was for.
  auto success = [self, session](std::shared_ptr<KoxContactDetail> detail) {
    // Compares the session objects and not their ids, so a second object for the same chat counts
    // as another session.
    if (!detail || !self || self->session_ != session) return;
    // The name is kept in the session, but isContact stays -1, so the next setSession() with it
    // asks again.
    session->sessionTitle = detail->userAlias;
    self->loadAvatar(detail->portraitUri);
    self->usernameLabel_->setText(QString::fromStdString(detail->userAlias));
    self->setNeedsLayout();
  };
  auto failure = [self, session](std::int64_t, const std::string&) {
    if (!self || self->session_ != session) return;
    // An empty address selects the placeholder picture.
    self->loadAvatar(std::string());
    self->usernameLabel_->setText(QString());
  };
  if (contactRequest()) {
    contactRequest()(session->targetId, std::move(success), std::move(failure));
  } else {
    KoxClient::sharedKoxClient().getUserInfo(session->targetId, std::move(success),
                                             std::move(failure));
  }
}

QString OvraSessionBaseCell::previewText(const KoxSession& session) {
  const std::string& type = session.lastMessageType;
  QString text;
  if (type == "text") {
    if (session.latestMessage) {
      text =
          QString::fromStdString(stringValue(session.latestMessage->encodeWithCoder(), "content"));
    }
  } else if (type == "image") {
    text = QStringLiteral("[图片]");
  } else if (type == "voice") {
    text = QStringLiteral("[语音]");
  } else if (type == "video") {
    text = QStringLiteral("[视频]");
  } else if (type == "customize") {
    text = customPreview(session);
  } else if (type == "file") {
    text = QStringLiteral("[文件]");
  } else if (type == "lbs") {
    text = QStringLiteral("[定位]");
  } else if (type == "private") {
    // Left empty on purpose: a private message gets no preview, unlike an unknown type, which gets
    // a label.
    text = QString();
  } else {
    text = QStringLiteral("[未知的消息类型]");
  }
  // Comes last because status 4 replaces the preview of any type with the recall notice.
  if (session.messageStatus == 4) text = QStringLiteral("一条消息被撤回");
  return text;
}

void OvraSessionBaseCell::setSession(std::shared_ptr<KoxSession> session) {
  // Stored before anything is requested, so that even an answer arriving at once matches. A null
  // session leaves the row's contents as they are, and answers still under way are dropped because
  // they no longer match.
  session_ = std::move(session);
  if (!session_) return;
  fillBadge(session_->unreadCount);
  fillNameAndAvatar();
  const QString preview = previewText(*session_);
  if (!KoxLibUtils::isBlankString(session_->at)) {
    const QString prefix = QString::fromUtf8(kMentionPrefix);
    // The label's own colour and font cover the whole text first; the mention colour then goes
    // over the prefix only.
    platform::TextAttributes all;
    all.foregroundColor = messageLabel_->textColor();
    all.font = messageLabel_->font();
    platform::AttributedString text(prefix + preview, all);
    platform::TextAttributes mark;
    mark.foregroundColor = QColor(249, 81, 72);
    // The range counts QString's UTF-16 units, not UTF-8 bytes; the prefix has 6 of them.
    text.addAttributes({0, static_cast<std::size_t>(prefix.size())}, mark);
    messageLabel_->setAttributedText(text);
  } else {
    messageLabel_->setText(preview);
  }
  // A sendTime of 0 shows no date. Other values are divided by 1000 before formatting:
  // 1700000000000 becomes 1700000000.
  dateLabel_->setText(session_->sendTime != 0
                          ? QString::fromStdString(kitUtils::dateStringFromNumberTimer(
                                static_cast<double>(session_->sendTime / 1000)))
                          : QString());
  setNeedsLayout();
}

}  // namespace ovra
