/*
 * Builds small media files in memory, byte by byte, without any codec. The helpers write
 * big-endian numbers, nested MP4 boxes and packed GIF pixels, and each public function joins such
 * pieces into one string. No state is kept, so the functions can be called in any order. Box sizes
 * and PDF offsets are taken from finished strings, so inner parts have to be built before what
 * encloses or points to them.
 */
#include "devservice/FixtureMedia.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace devservice {
namespace {

// High byte first, as MP4 boxes need: 0x0102 becomes the bytes 01 02.
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v >> 16));
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
}

std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) {
    out.push_back(static_cast<char>(b));
  }
  return out;
}

// The size field counts itself and the type, hence the 8: a 4-byte payload makes a 12-byte box.
// Exactly four characters of the type are read, so "url " needs its trailing space.
std::string box(const char* type, const std::string& payload) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(payload.size() + 8));
  out.append(type, 4);
  out += payload;
  return out;
}

std::string fullBox(const char* type, std::uint32_t versionFlags, const std::string& payload) {
  std::string body;
  put32(body, versionFlags);
  return box(type, body + payload);
}

std::string matrix() {
  std::string out;
  for (std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) {
    put32(out, v);
  }
  return out;
}

// GIF image data: a clear code before every pair of pixels keeps every code 3 bits wide.
std::string gifPixels(int colour, int count) {
  // Code 4 clears the table and code 5 ends the data. Pixels go out in pairs, so count should be
  // even; 16 pixels give 8 * 3 + 1 = 25 codes.
  std::vector<int> codes;
  for (int i = 0; i < count; i += 2) {
    codes.push_back(4);
    codes.push_back(colour);
    codes.push_back(colour);
  }
  codes.push_back(5);
  std::string packed;
  std::uint32_t acc = 0;
  int bits = 0;
  for (int code : codes) {
    // Codes fill each byte from its low bits: 4, 1, 1 add up to 4 + 8 + 64 = 76, so the first byte
    // is 0x4C and one bit is carried over.
    acc |= static_cast<std::uint32_t>(code) << bits;
    bits += 3;
    while (bits >= 8) {
      packed.push_back(static_cast<char>(acc & 0xff));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) {
    packed.push_back(static_cast<char>(acc & 0xff));
  }
  std::string out(1, '\x02');  // LZW minimum code size
  // A single length byte covers the one sub-block, so the packed data must stay within 255 bytes;
  // the zero pushed last ends the chain.
  out.push_back(static_cast<char>(packed.size()));
  out += packed;
  out.push_back('\0');
  return out;
}

}  // namespace

std::string FixtureMedia::jpeg() {
  std::string out = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                           0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
  out += bytes({0xFF, 0xDB, 0x00, 0x43, 0x00});
  out.append(64, '\x01');
  out += bytes({0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00});
  // One-symbol Huffman tables: DC category 0 and the end-of-block code, both "0".
  for (int tableClass : {0x00, 0x10}) {
    // The segment length 0x14 is 20: two length bytes, the class byte, 16 code counts and one
    // symbol.
    out += bytes({0xFF, 0xC4, 0x00, 0x14, tableClass, 0x01});
    out.append(15, '\0');
    out.push_back('\0');
  }
  out += bytes({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  out.push_back('\0');  // four blocks, each DC diff 0 then EOB: eight zero bits
  out += bytes({0xFF, 0xD9});
  return out;
}

std::string FixtureMedia::gif() {
  std::string out = "GIF89a";
  out += bytes({0x04, 0x00, 0x04, 0x00, 0x80, 0x00, 0x00});
  out += bytes({0x30, 0x80, 0xFF, 0xFF, 0x90, 0x20});
  out += bytes({0x21, 0xFF, 0x0B});
  out += "NETSCAPE2.0";
  out += bytes({0x03, 0x01, 0x00, 0x00, 0x00});
  for (int colour : {0, 1}) {
    out += bytes({0x21, 0xF9, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00});
    out += bytes({0x2C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00});
    out += gifPixels(colour, 16);
  }
  out.push_back(';');
  return out;
}

std::string FixtureMedia::mp4(bool audio) {
  std::string ftyp = "isom";
  put32(ftyp, 0x200);
  ftyp += "isomiso2mp41";

  std::string mvhd;
  put32(mvhd, 0);
  put32(mvhd, 0);
  put32(mvhd, 1000);
  put32(mvhd, 1000);
  put32(mvhd, 0x00010000);
  put16(mvhd, 0x0100);
  mvhd.append(10, '\0');
  mvhd += matrix();
  mvhd.append(24, '\0');
  put32(mvhd, 2);

  std::string tkhd;
  put32(tkhd, 0);
  put32(tkhd, 0);
  put32(tkhd, 1);
  put32(tkhd, 0);
  put32(tkhd, 1000);
  tkhd.append(8, '\0');
  put16(tkhd, 0);
  put16(tkhd, 0);
  put16(tkhd, audio ? 0x0100 : 0);
  put16(tkhd, 0);
  tkhd += matrix();
  // Width and height are 16.16 fixed point, so 16 pixels are written as 16 shifted left by 16; a
  // sound track has no size.
  put32(tkhd, audio ? 0 : 16u << 16);
  put32(tkhd, audio ? 0 : 16u << 16);

  std::string mdhd;
  put32(mdhd, 0);
  put32(mdhd, 0);
  put32(mdhd, 1000);
  put32(mdhd, 1000);
  put16(mdhd, 0x55C4);
  put16(mdhd, 0);

  std::string hdlr;
  put32(hdlr, 0);
  hdlr += audio ? "soun" : "vide";
  hdlr.append(12, '\0');
  // The length 13 takes in the terminating zero, which has to end the name inside the box.
  hdlr += audio ? std::string("SoundHandler", 13) : std::string("VideoHandler", 13);

  const std::string mediaHeader =
      audio ? fullBox("smhd", 0, std::string(4, '\0')) : fullBox("vmhd", 1, std::string(8, '\0'));
  std::string dref;
  put32(dref, 1);
  dref += fullBox("url ", 1, "");
  // The sample tables all have zero entries, which is what leaves the track empty.
  const std::string stbl =
      box("stbl",
          fullBox("stsd", 0, std::string(4, '\0')) + fullBox("stts", 0, std::string(4, '\0')) +
              fullBox("stsc", 0, std::string(4, '\0')) + fullBox("stsz", 0, std::string(8, '\0')) +
              fullBox("stco", 0, std::string(4, '\0')));
  const std::string minf = box("minf", mediaHeader + box("dinf", fullBox("dref", 0, dref)) + stbl);
  const std::string mdia = box("mdia", fullBox("mdhd", 0, mdhd) + fullBox("hdlr", 0, hdlr) + minf);
  const std::string trak = box("trak", fullBox("tkhd", 3, tkhd) + mdia);
  return box("ftyp", ftyp) + box("moov", fullBox("mvhd", 0, mvhd) + trak);
}

std::string FixtureMedia::amr() {
  std::string out = "#!AMR\n";
  // The byte is 15 shifted left by 3, plus 4 for the quality bit. Such a frame is this one byte,
  // and 150 of them at 20 ms make 3 s.
  out.append(150, '\x7C');  // frame type 15, quality bit: no data, 20 ms each
  return out;
}

std::string FixtureMedia::pdf() {
  const std::string stream = "BT /F1 18 Tf 20 40 Td (devservice) Tj ET\n";
  // References such as "2 0 R" name objects by their place in this list, counted from 1, so
  // reordering it breaks them.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's first byte; the first is
    // 9, the length of the header line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // An xref entry has to be exactly 20 bytes, so the offset is padded to ten digits and the
    // space before the newline must stay.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\n";
  out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace devservice
