// How many laid-out row texts are kept: a kept text holds its styled document and its layout,
// so the budget counts the bytes they are reckoned to hold (KoxRowText::memoryCost) rather
// than rows. The texts of the rows used last stay; older rows let theirs go, their geometry
// stays, and a row whose texts went makes them again for the same width when a cell shows it.
// An ordinary history of thousands of rows keeps every text; rows of hostile length keep few.
// Process-wide, main queue only.
//
//   KoxRowTextBudget::shared().touch(frame);   // frame used now; older rows may let go
#pragma once

#include <cstddef>
#include <list>

namespace ovra {

class KoxMessageFrame;

class KoxRowTextBudget {
 public:
  // Bytes of kept texts: about 12,000 rows of short texts.
  static constexpr std::size_t kDefaultBytes = std::size_t{32} << 20;

  static KoxRowTextBudget& shared();

  // frame has its texts now and was just used; the least recently used rows past the budget
  // let theirs go (never frame itself).
  void touch(KoxMessageFrame& frame);
  // frame lets go of its texts or goes away.
  void forget(KoxMessageFrame& frame);

  std::size_t rowsKept() const { return order_.size(); }
  std::size_t bytesKept() const { return bytes_; }
  std::size_t limit() const { return limit_; }
  // 0 restores the default.
  void setLimitForTesting(std::size_t bytes);

 private:
  friend class KoxMessageFrame;
  using Order = std::list<KoxMessageFrame*>;  // most recent first; frames unlist themselves

  void trim();

  Order order_;
  std::size_t bytes_ = 0;
  std::size_t limit_ = kDefaultBytes;
};

}  // namespace ovra
