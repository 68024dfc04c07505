// Counts the work the main queue does, in units that do not depend on the machine's speed:
// characters of text laid out or parsed, text layouts made, pixels decoded, views made, text
// units read by the scanners, the backtracking of regular expressions and the laid-out lines
// walked to find a place. The platform adds to it where that work happens; tests and
// benchmarks read the difference around a step to tell how much one message cost the main
// queue. Work off the main queue is not counted.
//
//   const auto before = WorkMeter::snapshot();
//   deliver(message);
//   const auto cost = WorkMeter::snapshot() - before;   // cost.textCharacters, ...
#pragma once

#include <cstdint>

namespace ovra::platform {

class WorkMeter {
 public:
  struct Counts {
    std::int64_t textCharacters = 0;
    std::int64_t decodedPixels = 0;
    std::int64_t viewsMade = 0;
    std::int64_t textLayouts = 0;
    std::int64_t textScanned = 0;
    std::int64_t regexTime = 0;
    std::int64_t linesVisited = 0;
    Counts operator-(const Counts& other) const {
      return {textCharacters - other.textCharacters, decodedPixels - other.decodedPixels,
              viewsMade - other.viewsMade,           textLayouts - other.textLayouts,
              textScanned - other.textScanned,       regexTime - other.regexTime,
              linesVisited - other.linesVisited};
    }
  };

  // Each counts only when called on the main queue's thread.
  static void addTextCharacters(std::int64_t count);
  static void addDecodedPixels(std::int64_t count);
  static void addViewsMade(std::int64_t count);
  // One text laid out into lines (for a width), however short; also a paragraph Qt lays out
  // again after an edit of an attributed string made outside its edits().
  static void addTextLayouts(std::int64_t count);
  // UTF-16 units a text scanner read: a regular expression's search with the conversions of
  // its text and matches, the emoji scan, the runs of an attributed text, its plain string.
  static void addTextScanned(std::int64_t count);
  // ICU's match time of regular expressions: one unit per about 10,000 backtracking steps
  // within one search (a search shorter than that counts none).
  static void addRegexTime(std::int64_t count);
  // Laid-out lines a text layout walked to answer where something is: a hit test, the
  // rectangles of a range, the line ranges.
  static void addLinesVisited(std::int64_t count);
  static Counts snapshot();
};

}  // namespace ovra::platform
