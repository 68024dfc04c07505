/*
 * Builds a font file in memory that measures like a colour bitmap font but draws nothing. make
 * copies the layout tables, has emptyPictures rebuild the two bitmap tables, adds a new name table
 * and lets sfntFile join them behind a directory. emptySubTable edits the location table in place
 * while appending shortened records to a new data table, so the offsets in one must match the
 * sizes in the other. A failed read or check reaches the caller as an empty result.
 */
#include "platform/ui/EmojiStandInFont.h"

#include <QtEndian>
#include <map>
#include <utility>
#include <vector>

namespace ovra::platform {
namespace {

constexpr std::uint16_t kOffsets32 = 1, kOffsets16 = 3;
constexpr std::uint16_t kSmallMetricsPicture = 17, kBigMetricsPicture = 18;
// The same metrics with the bitmap itself in place (of no bytes when 0 by 0).
constexpr std::uint16_t kSmallMetricsBitmap = 1, kBigMetricsBitmap = 6;
constexpr int kSizeRecord = 48, kSubTableEntry = 8, kSubTableHeader = 8;

// Reads of a table that fail past its end instead of reading there.
class TableReader {
 public:
  // Keeps a reference, so the byte array must outlive the reader.
  explicit TableReader(const QByteArray& bytes) : bytes_(bytes) {}
  bool has(qint64 at, qint64 length) const {
    return at >= 0 && length >= 0 && at + length <= bytes_.size();
  }
  std::optional<quint32> u32(qint64 at) const {
    if (!has(at, 4)) return std::nullopt;
    return qFromBigEndian<quint32>(bytes_.constData() + at);
  }
  std::optional<quint16> u16(qint64 at) const {
    if (!has(at, 2)) return std::nullopt;
    return qFromBigEndian<quint16>(bytes_.constData() + at);
  }

 private:
  const QByteArray& bytes_;
};

void appendBe32(QByteArray& out, quint32 value) {
  char b[4];
  qToBigEndian<quint32>(value, b);
  out.append(b, 4);
}
void appendBe16(QByteArray& out, quint16 value) {
  char b[2];
  qToBigEndian<quint16>(value, b);
  out.append(b, 2);
}
void putBe32(QByteArray& out, qint64 at, quint32 value) {
  qToBigEndian<quint32>(value, out.data() + at);
}
void putBe16(QByteArray& out, qint64 at, quint16 value) {
  qToBigEndian<quint16>(value, out.data() + at);
}

// One index subtable: its pictures emptied into out, its header and offsets rewritten in
// locations (same size: the table keeps its layout).
bool emptySubTable(QByteArray& locations, qint64 header, int glyphs, const QByteArray& data,
                   QByteArray& out) {
  const TableReader in(locations);
  const auto indexFormat = in.u16(header), imageFormat = in.u16(header + 2);
  const auto imageData = in.u32(header + 4);
  if (!indexFormat || !imageFormat || !imageData) return false;
  if (*indexFormat != kOffsets32 && *indexFormat != kOffsets16) return false;
  // A subtable reached a second time fails here, since its image format was rewritten to 1 or 6.
  if (*imageFormat != kSmallMetricsPicture && *imageFormat != kBigMetricsPicture) return false;
  const bool wide = *indexFormat == kOffsets32;
  const int step = wide ? 4 : 2;
  const qint64 offsets = header + kSubTableHeader;
  // One offset more than there are glyphs: the extra one ends the last picture. Passing this check
  // is what lets the loops below read and write offsets without testing each one.
  if (!in.has(offsets, qint64(step) * (glyphs + 1))) return false;
  // Small metrics take 5 bytes and big ones 8; both open with height and width.
  const int metrics = *imageFormat == kSmallMetricsPicture ? 5 : 8;
  const TableReader pictures(data);

  std::vector<quint32> was(std::size_t(glyphs) + 1);
  for (int g = 0; g <= glyphs; ++g) {
    const qint64 at = offsets + qint64(step) * g;
    was[std::size_t(g)] = wide ? *in.u32(at) : *in.u16(at);
  }
  // New offsets count from here. The first subtable gets 4, just past the version, and the padding
  // at the end of each call keeps later ones on multiples of four.
  const auto base = static_cast<quint32>(out.size());
  std::vector<quint32> now(was.size());
  for (int g = 0; g < glyphs; ++g) {
    // With small metrics, old offsets 0, 900, 900, 1700 become 0, 5, 5, 10: the second glyph stays
    // empty and the others shrink to 5 bytes.
    now[std::size_t(g)] = static_cast<quint32>(out.size()) - base;
    const quint32 from = was[std::size_t(g)], to = was[std::size_t(g) + 1];
    // Falling offsets would make the unsigned difference wrap to a huge length.
    if (to < from) return false;
    if (to == from) continue;  // a glyph with no picture stays without one
    const qint64 at = qint64(*imageData) + from;
    if (to - from < quint32(metrics) || !pictures.has(at, to - from)) return false;
    QByteArray record = data.mid(at, metrics);
    record[0] = 0;  // height
    record[1] = 0;  // width
    out.append(record);
  }
  now[std::size_t(glyphs)] = static_cast<quint32>(out.size()) - base;
  if (!wide && now.back() > 0xFFFF) return false;
  // The new formats have no length field after the metrics, so metrics alone make a complete
  // record. An earlier failure can leave records in out, so the caller must drop it.
  putBe16(locations, header + 2,
          *imageFormat == kSmallMetricsPicture ? kSmallMetricsBitmap : kBigMetricsBitmap);
  putBe32(locations, header + 4, base);
  for (int g = 0; g <= glyphs; ++g) {
    const qint64 at = offsets + qint64(step) * g;
    if (wide) {
      putBe32(locations, at, now[std::size_t(g)]);
    } else {
      putBe16(locations, at, static_cast<quint16>(now[std::size_t(g)]));
    }
  }
  while (out.size() % 4) out.append('\0');
  return true;
}

QByteArray standInNameTable(const QString& family) {
  const std::pair<quint16, QString> names[] = {
      {1, family}, {2, QStringLiteral("Regular")}, {4, family}, {6, QString(family).remove(u' ')}};
  QByteArray table, strings;
  appendBe16(table, 0);
  appendBe16(table, static_cast<quint16>(std::size(names)));
  appendBe16(table, static_cast<quint16>(6 + 12 * std::size(names)));
  for (const auto& [id, text] : names) {
    QByteArray utf16;
    for (const QChar c : text) appendBe16(utf16, c.unicode());
    appendBe16(table, 3);       // Windows
    appendBe16(table, 1);       // Unicode BMP
    appendBe16(table, 0x0409);  // English
    appendBe16(table, id);
    appendBe16(table, static_cast<quint16>(utf16.size()));
    appendBe16(table, static_cast<quint16>(strings.size()));
    strings += utf16;
  }
  return table + strings;
}

// Sums big-endian words and lets the total wrap modulo 2^32, as sfnt checksums do. Bytes past the
// last whole word are ignored, so the table must come padded.
quint32 tableChecksum(const QByteArray& padded) {
  quint32 sum = 0;
  for (qsizetype i = 0; i + 4 <= padded.size(); i += 4) {
    sum += qFromBigEndian<quint32>(padded.constData() + i);
  }
  return sum;
}

// The map's ascending tag order is the order the directory needs for binary search.
QByteArray sfntFile(const std::map<QByteArray, QByteArray>& tables) {
  const auto count = static_cast<quint16>(tables.size());
  // Ends as the exponent of the largest power of two not above count. For 15 tables it is 3,
  // giving the search fields 128, 3 and 112.
  int power = 0;
  while ((2 << power) <= count) ++power;
  QByteArray file;
  appendBe32(file, 0x00010000);
  appendBe16(file, count);
  appendBe16(file, static_cast<quint16>(16 << power));
  appendBe16(file, static_cast<quint16>(power));
  appendBe16(file, static_cast<quint16>(count * 16 - (16 << power)));
  const auto start = static_cast<quint32>(12 + 16 * count);
  QByteArray body;
  for (const auto& [tag, table] : tables) {
    QByteArray padded = table;
    while (padded.size() % 4) padded.append('\0');
    file.append(tag);
    appendBe32(file, tableChecksum(padded));
    appendBe32(file, start + static_cast<quint32>(body.size()));
    appendBe32(file, static_cast<quint32>(table.size()));
    body += padded;
  }
  return file + body;
}

}  // namespace

std::optional<EmojiStandInFont::Bitmaps> EmojiStandInFont::emptyPictures(const Bitmaps& colour) {
  Bitmaps out{colour.locations, colour.data.left(4)};  // both keep their version
  const TableReader in(colour.locations);
  const auto sizes = in.u32(4);
  if (out.data.size() < 4 || !sizes || *sizes > 255) return std::nullopt;
  for (quint32 s = 0; s < *sizes; ++s) {
    const qint64 record = 8 + qint64(kSizeRecord) * s;
    const auto array = in.u32(record), subTables = in.u32(record + 8);
    if (!array || !subTables || *subTables > 0xFFFF) return std::nullopt;
    for (quint32 k = 0; k < *subTables; ++k) {
      const qint64 entry = qint64(*array) + qint64(kSubTableEntry) * k;
      const auto first = in.u16(entry), last = in.u16(entry + 2);
      const auto offset = in.u32(entry + 4);
      if (!first || !last || !offset || *last < *first) return std::nullopt;
      // Subtable offsets count from the start of the array, and both glyph ids are inclusive: 10
      // to 12 is three glyphs.
      if (!emptySubTable(out.locations, qint64(*array) + *offset, *last - *first + 1, colour.data,
                         out.data)) {
        return std::nullopt;
      }
    }
  }
  return out;
}

// Tables outside the kept list are left out. Absent bitmap tables arrive empty and fail in
// emptyPictures, so they too give an empty array.
QByteArray EmojiStandInFont::make(const QRawFont& colour, const QString& family) {
  static const char* const kKept[] = {"GDEF", "GPOS", "GSUB", "OS/2", "cmap", "head",
                                      "hhea", "hmtx", "maxp", "post", "vhea", "vmtx"};
  static const char* const kNeeded[] = {"cmap", "head", "hhea", "hmtx", "maxp"};
  std::map<QByteArray, QByteArray> tables;
  for (const char* tag : kKept) {
    QByteArray table = colour.fontTable(tag);
    if (!table.isEmpty()) tables.emplace(tag, std::move(table));
  }
  for (const char* tag : kNeeded) {
    if (!tables.count(tag)) return {};
  }
  const auto bitmaps = emptyPictures({colour.fontTable("CBLC"), colour.fontTable("CBDT")});
  if (!bitmaps) return {};
  tables["CBLC"] = bitmaps->locations;
  tables["CBDT"] = bitmaps->data;
  tables["name"] = standInNameTable(family);
  return sfntFile(tables);
}

}  // namespace ovra::platform
