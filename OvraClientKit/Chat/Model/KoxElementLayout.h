// The element stacks of rich-text rows and robot answers, laid out for their row: each text,
// link or table-row element measured through its laid-out text, pictures and videos square,
// robot answer elements by their kind (rich text, pictures, voice, files, hot issues). It
// counts what one message shows against the row caps (KoxRowLimits) and stops there, so a
// message of a million elements costs no more than one at the caps. Part of KoxMessageFrame.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Json.h"

namespace ovra {

class CombinationMessage;
class KoxMessageFrame;
class KoxNoxMessage;
class RichTextMessage;

class KoxElementLayout {
 public:
  // What one message has shown so far, against the caps.
  struct Tally {
    std::size_t elements = 0;
    std::size_t pictures = 0;
    std::size_t tableRows = 0;
    std::size_t textUnits = 0;
    bool cut = false;
  };

  // The elements a rich-text row shows: its content's list, else its text read as rich text
  // into parsed. cut tells whether they are only the message's beginning (the HTML reader
  // stopped at a bound).
  static const std::vector<std::shared_ptr<RichTextMessage>>& richElementsOf(
      const KoxNoxMessage& record, std::vector<std::shared_ptr<RichTextMessage>>& parsed,
      bool& cut);
  // Stacks elements at width into frame.shownRich_ (or into parts when given), writing each
  // shown element's contentF; returns the widest and the sum of heights.
  static QSizeF stackRich(KoxMessageFrame& frame,
                          const std::vector<std::shared_ptr<RichTextMessage>>& elements,
                          double width, Tally& tally,
                          std::vector<std::shared_ptr<RichTextMessage>>& shown);
  // The robot answer's elements at width m into frame.shownAnswer_; returns widest and sum. A
  // rich-text element the HTML reader cut shows its beginning and ends what the row shows.
  static QSizeF stackAnswer(KoxMessageFrame& frame,
                            const std::vector<std::shared_ptr<CombinationMessage>>& elements,
                            double m, Tally& tally);
  // Size of one hot-issue or topic element at width m; writes its entry heights and title.
  static QSizeF hotIssue(CombinationMessage& element, double m, QRectF& titleF);
  // The entries a hot-issue element pages through: a non-empty flat list, else the topics of
  // the selected tab; at most KoxRowLimits::kMaxHotIssueEntries.
  static platform::Json hotIssueEntries(const CombinationMessage& element);
  static bool isHotIssueType(const std::string& type);
};

}  // namespace ovra
