// How many rows keep their laid-out texts: a styled text costs about as much memory as a
// small document, so a conversation of thousands of rows keeps the texts of the rows used
// last and lets the others go; their geometry stays, and a row whose texts went makes them
// again for the same width when a cell shows it. Process-wide, main queue only.
//
//   KoxRowTextBudget::shared().touch(frame);   // frame used now; older rows may let go
#pragma once

#include <cstddef>
#include <list>

namespace ovra {

class KoxMessageFrame;

class KoxRowTextBudget {
 public:
  // Rows whose texts are kept (a few screens of the longest rows many times over).
  static constexpr std::size_t kDefaultRows = 600;

  static KoxRowTextBudget& shared();

  // frame has its texts now and was just used; the least recently used rows past the budget
  // let theirs go.
  void touch(KoxMessageFrame& frame);
  // frame lets go of its texts or goes away.
  void forget(KoxMessageFrame& frame);

  std::size_t rowsKept() const { return order_.size(); }
  std::size_t limit() const { return limit_; }
  void setLimitForTesting(std::size_t rows);

 private:
  friend class KoxMessageFrame;
  using Order = std::list<KoxMessageFrame*>;  // most recent first; frames unlist themselves

  void trim();

  Order order_;
  std::size_t limit_ = kDefaultRows;
};

}  // namespace ovra
