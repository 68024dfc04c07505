// The most one row shows of one message. Past a cap a row stops laying out and says it was
// cut (kCutNotice); the message itself is delivered and kept whole. Every cap is far above
// any real message (a robot answer has a handful of elements, a card a few extra lines, a
// chat text a few hundred characters), so only a broken or hostile message meets one, and
// each bounds the work one message can cost the main queue.
#pragma once

#include <cstddef>

#include "platform/media/MediaLimits.h"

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
  // UTF-16 units of one hot-issue question a row measures and shows: the row gives it two
  // lines, and a question is a sentence.
  static constexpr std::size_t kMaxHotIssueQuestionUnits = 500;
  // Comment tags of one survey level (a real survey has a handful; two to a 42-point line).
  static constexpr std::size_t kMaxSurveyTags = 100;
  // Names of one message's mentions ("atNameList") a row colours: a message names a handful.
  static constexpr std::size_t kMaxMentionNames = 100;
  // Extra-info lines of a commodity card (21 points each).
  static constexpr std::size_t kMaxCardExtraInfo = 50;
  // UTF-16 units of one text a row lays out (about ten screens of Chinese text), the bytes
  // of its source read for that (markup included), and the units of all texts of one message.
  static constexpr std::size_t kMaxTextUnits = 10000;
  static constexpr std::size_t kMaxTextSourceBytes = 64 * 1024;
  static constexpr std::size_t kMaxMessageTextUnits = 40000;

  // Bytes of one media file a row fetches, of every kind (picture, voice, robot voice clip, a
  // video's still source, a document the web page screen shows): the decoders' own file cap.
  // It is above the service's 50 MB upload limit, so whatever an agent could send shows, and
  // nothing is fetched that a decoder would then refuse. Fetched to a file, never held whole.
  static constexpr std::size_t kMaxMediaBytes =
      static_cast<std::size_t>(platform::media::MediaLimits::kMaxImageFileBytes);

  // The line a cut row shows under what it shows.
  static constexpr const char* kCutNotice = "内容过长，其余部分未显示";
};

}  // namespace ovra
