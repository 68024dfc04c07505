// The most one row shows of one message. Past a cap a row stops laying out and says it was
// cut (kCutNotice); the message itself is delivered and kept whole. Every cap is far above
// any real message (a robot answer has a handful of elements, a card a few extra lines, a
// chat text a few hundred characters), so only a broken or hostile message meets one, and
// each bounds the work one message can cost the main queue.
#pragma once

#include <cstddef>

namespace ovra {

struct KoxRowLimits {
  // Elements of a rich-text or robot answer that a row lays out, table rows apart.
  static constexpr std::size_t kMaxElements = 100;
  // Pictures and videos among them: each is a square a text width wide and a download.
  static constexpr std::size_t kMaxPictures = 30;
  // Table rows ("tr") of a rich text.
  static constexpr std::size_t kMaxTableRows = 200;
  // Entries of one hot-issue or topic element (shown five to a page) and its category tabs.
  static constexpr std::size_t kMaxHotIssueEntries = 100;
  static constexpr std::size_t kMaxHotIssueTabs = 30;
  // Extra-info lines of a commodity card (21 points each).
  static constexpr std::size_t kMaxCardExtraInfo = 50;
  // UTF-16 units of one text a row lays out (about ten screens of Chinese text), the bytes
  // of its source read for that (markup included), and the units of all texts of one message.
  static constexpr std::size_t kMaxTextUnits = 10000;
  static constexpr std::size_t kMaxTextSourceBytes = 64 * 1024;
  static constexpr std::size_t kMaxMessageTextUnits = 40000;

  // The line a cut row shows under what it shows.
  static constexpr const char* kCutNotice = "内容过长，其余部分未显示";
};

}  // namespace ovra
