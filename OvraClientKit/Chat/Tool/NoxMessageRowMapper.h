// Turns what the conversation shows into rows: a message that arrives, a record of a history
// page and a message the host sent through the facade all go through one table of kinds, so
// the same message gives the same row whichever way it came. A kind outside the table is
// refused with one debug line. Besides rows a mapping gives the screen's effects (who took the
// conversation, the title, the closed state, the leave form, a recall, a profile lookup) as
// values the screen applies. Pure: whatever it needs of the screen comes in its Context.
//
//   NoxMessageRowMapper mapper(context);
//   auto mapped = mapper.mapMessage(*message);
//   for (auto& row : mapped.rows) screen.addObject(row.frame, row.isSender, false);
#pragma once

#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class ChatLeaveMessage;
class KoxMessageFrame;
class OnlineChatRecordModel;
class OvraMessage;

class NoxMessageRowMapper {
 public:
  // What the mapping needs of the screen and of the saved session.
  struct Context {
    std::string visitorId;
    std::string appSetting;    // the survey rows' content
    std::string customTitle;   // the title an agent's arrival shows
    std::string mainUniqueId;  // the session open now
    double layoutWidth = 0;    // the table's width rows are laid out for (0: the screen's)
    // The time-line rule: true when a row of this time (milliseconds) gets a time line. It
    // moves its reference, so it is asked once per row, in the order the rows are built.
    std::function<bool(double millis)> showTime;
    // The signed address of a stored file, made afresh (it changes every second).
    std::function<std::string(const std::string& fileKey, const std::string& fileName)> signFileUrl;
    // The size of a video row's stored still; nullopt when there is none yet.
    std::function<std::optional<QSizeF>(const std::string& messageId)> storedStillSize;
  };

  // One row and how the screen adds it.
  struct Row {
    std::shared_ptr<KoxMessageFrame> frame;
    bool isSender = false;  // what the row is added with (may differ from its side)
    // Marked sent without a scroll (text-with-tags rows), instead of scrolled to.
    bool markSentOnly = false;
    // A video row without a stored still: the address its still is made from.
    std::optional<std::string> stillSource;
  };

  // A profile to fetch for the robot or agent that took the conversation, with what the row
  // avatars and names fall back to.
  struct ClientInfoLookup {
    std::string userId;
    std::string senderType;  // "4" robot, "1" agent
    std::string fallbackAvatar;
    std::string fallbackName;
  };

  enum class Closing { None, AfterSurvey, Closed };

  struct Effects {
    std::optional<std::int64_t> chatStatus;  // 1 robot, 2 agent
    std::optional<std::string> title;        // shown while the host set no title
    std::optional<ClientInfoLookup> clientInfo;
    Closing closing = Closing::None;
    std::shared_ptr<ChatLeaveMessage> leaveForm;
    std::optional<std::string> recalledId;  // the withdrawn message
    std::optional<std::string> richTextId;  // kept in the rich-text id list
  };

  struct Result {
    std::vector<Row> rows;
    Effects effects;
    bool refused = false;  // a kind the table does not know
  };

  explicit NoxMessageRowMapper(Context context);

  // A message that arrived (kKoxMessageReceivedNotification).
  Result mapMessage(const OvraMessage& message) const;
  // One record of a history page.
  Result mapRecord(const OnlineChatRecordModel& record) const;
  // A message the host sent through the facade ("text" and "customize").
  Result mapHostSend(const OvraMessage& message) const;

  const Context& context() const { return context_; }

  // A history file name as it enters the signed address: "null" when blank, else
  // percent-escaped as UTF-8. The video test of file records reads this form.
  static std::string escapedOrNull(const std::string& value);
  // The text of a stored leave-message record: "key:value" lines of its JSON object.
  static std::string leaveMessageText(const std::string& content);

 private:
  Context context_;
};

}  // namespace ovra
