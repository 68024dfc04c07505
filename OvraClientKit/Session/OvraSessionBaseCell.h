// One conversation row of the session list: round avatar, name, date, a preview of the latest
// message (mentions flagged in red) and the unread badge.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "OvraClientKit/Session/OvraSessionBaseTableViewCell.h"

namespace ovra {

class KoxContactDetail;
class KoxSession;

namespace platform {
class Button;
class ImageView;
class Label;
class TableView;
}  // namespace platform

class OvraSessionBaseCell : public OvraSessionBaseTableViewCell {
 public:
  explicit OvraSessionBaseCell(const QString& reuseIdentifier = QString());

  // A reused "cell" row of the table, or a new one.
  static std::unique_ptr<OvraSessionBaseCell> cellWithTableView(platform::TableView& tableView);

  const std::shared_ptr<KoxSession>& session() const { return session_; }
  void setSession(std::shared_ptr<KoxSession> session);

  // The preview text of a session's latest message, before any mention prefix.
  static QString previewText(const KoxSession& session);

  platform::ImageView* avatarImageView() const { return avatarImageView_; }
  platform::Label* usernameLabel() const { return usernameLabel_; }
  platform::Label* dateLabel() const { return dateLabel_; }
  platform::Label* messageLabel() const { return messageLabel_; }
  platform::Button* unreadLabel() const { return unreadLabel_; }

  void layoutSubviews() override;

  // Seam for tests: the contact lookup (KoxClient's getUserInfo otherwise).
  using ContactRequest = std::function<void(
      const std::string& userId, std::function<void(std::shared_ptr<KoxContactDetail>)> success,
      std::function<void(std::int64_t code, const std::string& text)> error)>;
  static void setContactRequestForTesting(ContactRequest request);

 private:
  void fillBadge(int unreadCount);
  void fillNameAndAvatar();
  void loadAvatar(const std::string& url);

  std::shared_ptr<KoxSession> session_;
  platform::ImageView* avatarImageView_ = nullptr;
  platform::Label* usernameLabel_ = nullptr;
  platform::Label* dateLabel_ = nullptr;
  platform::Label* messageLabel_ = nullptr;
  platform::Button* unreadLabel_ = nullptr;
};

}  // namespace ovra
