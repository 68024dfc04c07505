// A UTF-16 text as a scanner reads it, a unit at a time, each read counted: when the reader
// goes, the work meter gets the units read (a unit read twice counts twice). A scanner that
// reaches its text only through a reader shows how often it went over the text, whatever it
// does with it. Made on the stack by the scanner (the emoji scan, the mention finder).
//
//   const TextUnitReader in(text);
//   for (qsizetype i = 0; i < in.size(); ++i) look(in[i]);
#pragma once

#include <QChar>
#include <QStringView>
#include <cstdint>

namespace ovra::platform {

class TextUnitReader {
 public:
  explicit TextUnitReader(QStringView text) : text_(text) {}
  ~TextUnitReader();
  TextUnitReader(const TextUnitReader&) = delete;
  TextUnitReader& operator=(const TextUnitReader&) = delete;

  qsizetype size() const { return text_.size(); }
  QChar operator[](qsizetype i) const {
    ++read_;
    return text_[i];
  }
  std::int64_t unitsRead() const { return read_; }

 private:
  QStringView text_;
  mutable std::int64_t read_ = 0;
};

}  // namespace ovra::platform
