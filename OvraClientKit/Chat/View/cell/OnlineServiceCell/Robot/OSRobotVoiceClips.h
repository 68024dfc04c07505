// The voice clips of robot answers, kept by the address they are fetched from (before its
// signature, which changes every second): a voice element asks once per clip, however often
// its row is configured, and shows the clip's length as soon as it is known. The clip is read
// off the main queue. Kept while a chat screen lives (the screen empties it when it goes) and
// under a byte budget, the least recently used clip going first; a clip larger than the whole
// budget is measured and not kept (a tap fetches it again).
//
//   OSRobotVoiceClips::shared().lengthOf(signedUrl, [](double seconds) { ... });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxRowLimits.h"

namespace ovra {

class OSRobotVoiceClips {
 public:
  // A clip is fetched up to the media limit of every kind, as voices are.
  static constexpr std::size_t kMaxClipBytes = KoxRowLimits::kMaxMediaBytes;
  // Every clip kept at once.
  static constexpr std::size_t kBudgetBytes = std::size_t{32} << 20;

  struct Clip {
    std::shared_ptr<const std::string> bytes;
    double seconds = 0;
  };

  static OSRobotVoiceClips& shared();

  // The clip at url once fetched and read, null before; main queue only.
  std::optional<Clip> clipFor(const std::string& url);
  // done(seconds) on the main queue once the clip at url is known: at once when it is kept,
  // else after one fetch shared by every caller; never for a clip that cannot be had.
  void lengthOf(const std::string& url, std::function<void(double seconds)> done);
  // Forgets every clip and every fetch under way, whose answer then keeps nothing (the chat
  // screen went away).
  void clear();
  std::size_t bytesKept() const { return bytes_; }
  std::size_t fetchesStarted() const { return fetches_; }

 private:
  void keep(const std::string& key, Clip clip);
  void finish(const std::string& key, std::uint64_t generation, std::optional<Clip> clip);

  std::list<std::string> order_;  // most recent first
  std::map<std::string, std::pair<Clip, std::list<std::string>::iterator>> clips_;
  std::map<std::string, std::vector<std::function<void(double)>>> waiting_;
  std::size_t bytes_ = 0;
  std::size_t fetches_ = 0;
  std::uint64_t generation_ = 0;  // moved on by clear()
};

}  // namespace ovra
