// How much of an HTML text Qt's importer may read so that importing costs time linear in the
// text. For some markup Qt's work grows faster than the markup: each picture reads its whole
// paragraph again, each element matches every style rule before it and walks its depth, each
// list item is placed among the items before it, each new font family or anchor name is
// compared with every one before it, a table holds its rows times its columns and lays out
// what it holds twice, and again for each table round it. One pass over the text (nesting
// elements as Qt does) counts that work; past a bound the rest of the text, from the tag that
// passes it, is left out.
// Used by AttributedString::fromHtml alone.
//
//   document.setHtml(HtmlImportBudget::imported(html, &cut));
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace ovra::platform {

class HtmlImportBudget {
 public:
  // Elements open inside each other, as Qt nests them (each element walks its ancestors).
  static constexpr int kMaxDepth = 128;
  // Items of every list together, and of one list (Qt places each item among those before it).
  static constexpr int kMaxListItems = 1000;
  static constexpr int kMaxListItemsInOneList = 300;
  // For each picture, the characters of its paragraph before it, each tag counting six (Qt
  // reads the paragraph's formats again at every picture).
  static constexpr std::int64_t kMaxPictureWork = 100'000;
  // What matching the style sheets before each element costs Qt, in units of about one
  // selector tried (a sheet, a rule that applies and its declarations count more).
  static constexpr std::int64_t kMaxStyleWork = 160'000;
  // Distinct element ids and anchor names, and distinct font families; tables (Qt compares a
  // new one of each with every one it holds, a table the slowest).
  static constexpr int kMaxDistinctNames = 256;
  static constexpr int kMaxTables = 128;
  // What laying out every table costs Qt, in characters of text laid out in a table alone:
  // the characters inside tables, each tag there counting six, and each cell of every table
  // (rows times columns, spanned columns included) kTableCellWork. What a table inside d
  // tables holds counts 2^d times: Qt lays a cell out twice, once to measure its columns, and
  // each table round it does so again. About 0.3 to 0.5 us a unit through a row, measured.
  static constexpr std::int64_t kTableCellWork = 40;
  static constexpr std::int64_t kMaxTableWork = 40'000;

  // The UTF-16 units of html to import: all of them while every bound holds, else up to the
  // tag that would pass one.
  static qsizetype admitted(QStringView html);
  // What Qt is given to import: the admitted units, less the ids and anchor names no style
  // rule can select (they look like nothing, and Qt compares each with every one before it).
  // cut, when given, is set when units were left out.
  static QString imported(QStringView html, bool* cut = nullptr);
};

}  // namespace ovra::platform
