/*
 * Finds many names in a text at once with an automaton: add() lays the names out as a tree of
 * UTF-16 units, link() gives the nodes their fallbacks, and firstOccurrencesIn() then walks the
 * text forward without going back. The constructor runs add() for the accepted names and link()
 * once after the last, and the searches rely on that order. colour() turns the positions found
 * into attributes.
 */
#include "OvraClientKit/Chat/Model/KoxMentionNames.h"

#include <deque>
#include <string>

#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TextUnitReader.h"

namespace ovra {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The unit fills the low 16 bits and the node the bits above, so two different edges never share a
// key; link() takes the key apart again the same way.
std::uint64_t edgeKey(int node, char16_t unit) {
  return (static_cast<std::uint64_t>(node) << 16) | unit;
}

}  // namespace

KoxMentionNames::KoxMentionNames(const QString& list) {
  nodes_.emplace_back();
  ends_.push_back(false);
  // Read up to the cap only: the list itself may be as long as the service makes it.
  qsizetype start = 0;
  // start may equal the size: for "A," the last round reads an empty name at 2, skips it and ends
  // the loop with start at 3. Skipped names do not count towards the cap.
  while (start <= list.size() && names_.size() < KoxRowLimits::kMaxMentionNames) {
    qsizetype end = list.indexOf(u',', start);
    if (end < 0) end = list.size();
    const QStringView name = QStringView(list).mid(start, end - start);
    if (!name.isEmpty() && static_cast<std::size_t>(name.size()) <= KoxRowLimits::kMaxTextUnits) {
      add(name);
    }
    start = end + 1;
  }
  link();
}

KoxMentionNames KoxMentionNames::fromExtra(const std::optional<platform::Json>& extra) {
  if (!extra || !extra->is_object()) return KoxMentionNames();
  const auto it = extra->find("atNameList");
  if (it == extra->end() || !it->is_string()) return KoxMentionNames();
  return KoxMentionNames(QString::fromStdString(it->get<std::string>()));
}

int KoxMentionNames::child(int node, char16_t unit) const {
  const auto it = edges_.find(edgeKey(node, unit));
  return it == edges_.end() ? -1 : it->second;
}

void KoxMentionNames::add(QStringView name) {
  int node = 0;
  for (const QChar c : name) {
    int next = child(node, c.unicode());
    if (next < 0) {
      next = static_cast<int>(nodes_.size());
      Node made;
      made.depth = nodes_[static_cast<std::size_t>(node)].depth + 1;
      nodes_.push_back(made);
      ends_.push_back(false);
      edges_.emplace(edgeKey(node, c.unicode()), next);
    }
    node = next;
  }
  ends_[static_cast<std::size_t>(node)] = true;
  // A name given twice ends at the same node but gets its own entry in both lists. The two must
  // keep the same order, since colour() pairs a position with its name by index.
  names_.emplace_back(name.toString());
  nameNode_.push_back(node);
}

void KoxMentionNames::link() {
  // Breadth first, so each node's fail target (shallower) is linked before it.
  std::vector<std::vector<std::pair<char16_t, int>>> children(nodes_.size());
  for (const auto& [key, to] : edges_) {
    children[static_cast<std::size_t>(key >> 16)].emplace_back(static_cast<char16_t>(key & 0xFFFF),
                                                               to);
  }
  std::deque<int> queue{0};
  while (!queue.empty()) {
    const int node = queue.front();
    queue.pop_front();
    for (const auto& [unit, to] : children[static_cast<std::size_t>(node)]) {
      // Children of the root must fall back to the root: looked up like the others they would find
      // themselves, and the search would never leave such a node on a mismatch.
      int fail = 0;
      if (node != 0) {
        int f = nodes_[static_cast<std::size_t>(node)].fail;
        while (f != 0 && child(f, unit) < 0) f = nodes_[static_cast<std::size_t>(f)].fail;
        const int next = child(f, unit);
        fail = next >= 0 ? next : 0;
      }
      Node& n = nodes_[static_cast<std::size_t>(to)];
      n.fail = fail;
      n.terminal = ends_[static_cast<std::size_t>(to)]
                       ? to
                       : nodes_[static_cast<std::size_t>(fail)].terminal;
      queue.push_back(to);
    }
  }
}

std::vector<std::size_t> KoxMentionNames::firstOccurrences(QStringView text) const {
  // The search reads the text only through the reader, which counts what it reads.
  const platform::TextUnitReader in(text);
  return firstOccurrencesIn(in);
}

std::vector<std::size_t> KoxMentionNames::firstOccurrencesIn(
    const platform::TextUnitReader& text) const {
  std::vector<std::size_t> firstEnd(nodes_.size(), kNone);
  int state = 0;
  for (qsizetype i = 0; i < text.size() && !names_.empty(); ++i) {
    const char16_t unit = text[i].unicode();
    int next = child(state, unit);
    // On a mismatch the state falls back to the longest ending of the text read so far that still
    // begins a name; at the root the unit is dropped.
    while (next < 0 && state != 0) {
      state = nodes_[static_cast<std::size_t>(state)].fail;
      next = child(state, unit);
    }
    state = next < 0 ? 0 : next;
    // Every name a found name ends with was found with it, so the walk stops at the first
    // found one: each name is visited once.
    for (int t = nodes_[static_cast<std::size_t>(state)].terminal;
         t >= 0 && firstEnd[static_cast<std::size_t>(t)] == kNone;
         t = nodes_[static_cast<std::size_t>(nodes_[static_cast<std::size_t>(t)].fail)].terminal) {
      firstEnd[static_cast<std::size_t>(t)] = static_cast<std::size_t>(i);
    }
  }
  std::vector<std::size_t> out;
  out.reserve(names_.size());
  for (const int node : nameNode_) {
    const std::size_t end = firstEnd[static_cast<std::size_t>(node)];
    // The depth equals the name's length, which turns the end into a start: "ab" in "xab" ends at
    // 2, so it starts at 2 + 1 - 2 = 1.
    out.push_back(end == kNone
                      ? kNone
                      : end + 1 -
                            static_cast<std::size_t>(nodes_[static_cast<std::size_t>(node)].depth));
  }
  return out;
}

void KoxMentionNames::colour(platform::AttributedString& text, const QColor& colour,
                             const QString* source) const {
  if (names_.empty()) return;
  const std::vector<std::size_t> at = firstOccurrences(text.string());
  std::vector<std::size_t> inSource;
  if (source) inSource = firstOccurrences(*source);
  platform::TextAttributes look;
  look.foregroundColor = colour;
  text.edits([&](platform::AttributedString& edited) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      // Positions come from text alone; source only decides whether a name counts, and where it
      // stands there does not matter.
      if (at[i] == kNone || (source && inSource[i] == kNone)) continue;
      edited.addAttributes({at[i], static_cast<std::size_t>(names_[i].size())}, look);
    }
  });
}

}  // namespace ovra
