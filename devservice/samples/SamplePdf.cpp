// A two-page PDF written by hand: a title, paragraphs, a table and a drawing, with a valid
// cross-reference table so any viewer opens it.
#include <cstdio>
#include <vector>

#include "devservice/samples/Samples.h"

namespace devservice::samples {
namespace {

// Builds a small PDF in memory and writes it in one go. Page text becomes content streams, the
// streams are wrapped into numbered objects, and the byte position of each object is noted while
// the output grows, because the cross-reference table and trailer point back by offset. Object
// numbers are simply positions in the list plus one, so the references inside the strings depend
// on its order.
std::string page(const std::vector<std::string>& lines, const std::string& drawing) {
  std::string s = "BT /F2 22 Tf 56 770 Td (Ovra Demo Product Manual) Tj ET\n";
  s += "0.2 0.45 0.9 RG 2 w 56 758 m 539 758 l S\n";
  double y = 730;
  for (const std::string& line : lines) {
    // The text lands unescaped in a PDF string literal, so lines must not contain backslashes or
    // unbalanced parentheses. An empty line draws nothing but still moves y down, leaving a gap.
    s += "BT /F1 12 Tf 56 " + std::to_string(static_cast<int>(y)) + " Td (" + line + ") Tj ET\n";
    y -= 18;
  }
  return s + drawing;
}

}  // namespace

std::string writePdf(const std::string& path) {
  const std::string first =
      page({"1. Unpacking", "Check that the box holds the unit, the charger and this manual.",
            "Keep the packing until the unit has been tested.", "", "2. First start",
            "Charge the unit for two hours before its first use.",
            "Hold the power key for three seconds; the light turns green.", "", "3. Care",
            "Wipe with a dry cloth. Do not use solvents."},
           "0.9 0.95 1 rg 56 360 483 120 re f 0.2 0.45 0.9 RG 1 w 56 360 483 120 re S\n"
           "BT /F2 14 Tf 72 450 Td (Specifications) Tj ET\n"
           "BT /F1 12 Tf 72 425 Td (Weight: 320 g    Battery: 3000 mAh    Torque: 12 N/M) Tj ET\n"
           "BT /F1 12 Tf 72 405 Td (Size: 120 x 80 x 30 mm    Charging: 5 V, 2 A) Tj ET\n");
  const std::string second =
      page({"4. Troubleshooting", "The unit does not start: charge it and try again.",
            "The light blinks red: contact customer service in the app.", "", "5. Warranty",
            "Two years from the date of purchase."},
           "1 0.85 0.3 rg 300 200 m 380 360 l 460 200 l f 0.2 0.6 0.3 rg 120 200 140 100 re f\n");
  // Numbers run from 1: catalog, page tree, two pages (3, 4), their contents (5, 6) and two fonts
  // (7, 8). Inserting an entry anywhere but at the end means renumbering the "n 0 R" references.
  // Each /Length is the exact byte count of its stream, including the final newline.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R "
      "/Resources << /Font << /F1 7 0 R /F2 8 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R "
      "/Resources << /Font << /F1 7 0 R /F2 8 0 R >> >> >>",
      "<< /Length " + std::to_string(first.size()) + " >>\nstream\n" + first + "endstream",
      "<< /Length " + std::to_string(second.size()) + " >>\nstream\n" + second + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"};
  // The comment of bytes above 127 makes transfer tools treat the file as binary.
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number. The first one is
    // 15, the length of the header.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The count is one more than the objects because entry 0 is the head of the free list.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // Entries must be exactly 20 bytes, which is why a space precedes the newline. Offset 15
    // becomes "0000000015 00000 n ".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\n";
  out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "cannot write " + path;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok ? std::string() : "short write " + path;
}

}  // namespace devservice::samples
