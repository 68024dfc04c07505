// Reads agent and robot HTML with libxml2's HTML reader (never touching the network, errors
// and warnings suppressed) and returns the nodes RichTextMessage shows: links, images,
// videos, text runs and table rows, in document order; past one of its bounds it keeps the
// beginning it read and says so. Used only by RichTextMessage.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// One matched node: its name ("text" for text nodes), its content (all text inside it) and
// the two attributes the elements use.
struct RichTextHtmlNode {
  std::string name;
  std::string content;
  bool hasHref = false;
  std::string href;
  bool hasSrc = false;
  std::string src;
};

class RichTextHtmlReader {
 public:
  // Agent and robot HTML is a few KB; 256 KiB leaves room for long tables and keeps one read
  // well inside the main queue's budget.
  static constexpr std::size_t kMaxInputBytes = 256u * 1024u;
  // Real tags carry a handful; past this one tag would cost quadratic time to read.
  static constexpr std::size_t kMaxAttributesPerTag = 100;

  struct Result {
    std::vector<RichTextHtmlNode> nodes;
    // The HTML passed a bound (its size, a tag's attributes, libxml2's nesting depth, the text
    // nested rows repeat): nodes hold only what comes before it, in whole nodes and whole
    // characters.
    bool cut = false;
  };

  // The nodes of "//a | //img | //video | //text() | //tbody//tr" in document order (none
  // when the text holds no parsable HTML). Linear in the input.
  static Result read(std::string_view html);
};

}  // namespace ovra
