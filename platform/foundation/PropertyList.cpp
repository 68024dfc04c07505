/*
 * Turns the bytes of an XML or binary property list into a JSON value in two stages.
 * parsePropertyList scans the raw bytes with checkBinary or checkXml, chosen by the leading magic,
 * and only input that passes goes on to libplist, which builds a node tree. toJson then walks that
 * tree, and dictionaryToJson and arrayToJson call it back for their members with a depth one
 * larger. An error at any node ends the walk and drops what was built. readPropertyList puts file
 * reading in front and the file's name into the messages.
 */
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "platform/foundation/Digest.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Text.h"

namespace ovra::platform {
namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
// libplist reads binary lists recursively, one stack frame per nesting level, and a binary
// list can nest as deep as it has objects; capping the count keeps that recursion shallow.
constexpr std::uint64_t kMaxBinaryObjects = 16384;
// Property-list dates count seconds from 2001-01-01T00:00:00Z.
constexpr std::int64_t kPlistEpochOffset = 978307200;

// plist_free releases a node with everything below it, so only the root goes into a PlistNode.
// Nodes reached by iterating or indexing are borrowed from that root.
struct PlistFree {
  void operator()(void* node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

// For buffers libplist hands over to the caller; they come from malloc, so free has to release
// them, not delete.
struct CharFree {
  void operator()(char* p) const { std::free(p); }
};
using PlistText = std::unique_ptr<char, CharFree>;

// Folds width bytes into a number, most significant first: 01 2C gives (1 << 8) | 0x2C = 300. It
// checks no bounds, so callers must first make sure that at + width stays inside bytes; beyond 8
// bytes the leading ones would be shifted out.
std::uint64_t readBigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Deepest element nesting of XML text, counted from its tags (comments, CDATA, processing
// instructions and declarations skipped). Run before libplist, whose tree is freed
// recursively.
int xmlDepth(std::string_view text) {
  // For <plist><dict><array/></dict></plist> depth runs 1, 2, stays 2 at the self-closing tag and
  // returns to 0, so the result is 2.
  int depth = 0;
  int deepest = 0;
  std::size_t i = 0;
  // Searches from the current i. A missing terminator moves i to the end of the text, which ends
  // the loop below.
  auto skipPast = [&](std::string_view end) {
    const std::size_t at = text.find(end, i);
    i = at == std::string_view::npos ? text.size() : at + end.size();
  };
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skipPast("]]>");
    } else if (rest.starts_with("<?")) {
      skipPast("?>");
    } else if (rest.starts_with("<!")) {
      skipPast(">");
    } else if (rest.starts_with("</")) {
      --depth;
      skipPast(">");
    } else {
      const std::size_t close = text.find('>', i);
      if (close == std::string_view::npos) break;
      // A self-closing tag has no closing tag to lower depth again, so it must not raise it. close
      // is always past the '<' at i, so close - 1 is a valid index.
      if (text[close - 1] != '/') deepest = std::max(deepest, ++depth);
      i = close + 1;
    }
  }
  return deepest;
}

// libplist asserts (aborting the process) when a string or key holds a NUL character, so
// such lists are refused before it sees them.
bool hasNulReference(std::string_view text) {
  // Finds numeric character references whose digits are all zero. "&#0;" and "&#x00;" count;
  // "&#10;" does not, as its 1 clears zero, nor does "&#;", which has no digits.
  for (std::size_t at = text.find("&#"); at != std::string_view::npos;
       at = text.find("&#", at + 2)) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    bool digits = false, zero = true;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
      // The loop condition lets hex letters through for both forms, so a decimal reference has to
      // stop at the first letter here.
      if (!hex && !std::isdigit(static_cast<unsigned char>(text[i]))) break;
      digits = true;
      zero = zero && text[i] == '0';
    }
    if (digits && zero) return true;
  }
  return false;
}

// Both NUL tests look at the raw text without parsing it, so a zero reference inside a comment or
// CDATA section is refused as well.
Status checkXml(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos || hasNulReference(bytes)) {
    return makeError("property list text holds a NUL character");
  }
  // + 1 for <plist> itself.
  if (xmlDepth(bytes) > kMaxPropertyListDepth + 1)
    return makeError("property list nested too deeply");
  return okStatus();
}

// Checks the trailer and every string object of a binary list.
Status checkBinary(std::string_view bytes) {
  // Trailer: 6 unused bytes, offset size, reference size, the number of objects, the top
  // object and where the offset table starts.
  if (bytes.size() < kBinaryMagic.size() + 32) return makeError("binary property list too short");
  // Also the upper bound for all that follows: the offset table, each object and its text must end
  // at or before this position.
  const std::size_t trailer = bytes.size() - 32;
  const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
  const std::uint64_t objects = readBigEndian(bytes, trailer + 8, 8);
  const std::uint64_t table = readBigEndian(bytes, trailer + 24, 8);
  // Has to come before the table check below: with at most 16384 objects of at most 8 offset
  // bytes, the product there is at most 131072 and cannot overflow.
  if (objects > kMaxBinaryObjects) return makeError("binary property list has too many objects");
  const Error malformed = makeError("not a property list");
  // table > trailer is tested before the subtraction, which would otherwise wrap round to a huge
  // unsigned number.
  if (offsetSize < 1 || offsetSize > 8 || table > trailer ||
      objects * offsetSize > trailer - table) {
    return malformed;
  }
  // Goes through the offset table in order instead of following references, so it needs no
  // recursion and also sees strings the top object never refers to.
  for (std::uint64_t n = 0; n < objects; ++n) {
    const std::uint64_t at = readBigEndian(bytes, std::size_t(table + n * offsetSize), offsetSize);
    if (at >= trailer) return malformed;
    const unsigned char marker = static_cast<unsigned char>(bytes[at]);
    // The high half of the marker is the type and the low half the length: 0x53 is an ASCII string
    // of 3 characters.
    const unsigned kind = marker >> 4;
    if (kind != 0x5 && kind != 0x6) continue;  // ASCII and UTF-16 strings
    std::uint64_t length = marker & 0x0F;
    std::uint64_t start = at + 1;
    // For the bytes 5F 10 14 the integer marker 0x10 gives a width of 1 << 0 = 1, the length is
    // 0x14 = 20, and start moves on by 2 to the first character.
    if (length == 0x0F) {  // the length follows as an integer object
      if (start >= trailer) return malformed;
      const unsigned char intMarker = static_cast<unsigned char>(bytes[start]);
      const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
      // The width can come out as large as 1 << 15, so it is limited to 8 before readBigEndian
      // uses it.
      if ((intMarker >> 4) != 0x1 || width > 8 || start + 1 + width > trailer) return malformed;
      length = readBigEndian(bytes, std::size_t(start + 1), width);
      start += 1 + width;
    }
    const std::uint64_t unit = kind == 0x6 ? 2 : 1;
    // The space left is divided, rather than length multiplied, because length may be any 64-bit
    // number and the product could overflow. start is at most trailer here, so the subtraction
    // cannot wrap.
    if (length > (trailer - start) / unit) return malformed;
    for (std::uint64_t i = 0; i < length; ++i) {
      const std::size_t p = std::size_t(start + i * unit);
      // A UTF-16 unit is NUL only when both its bytes are zero; the letter A, stored as 00 41,
      // passes.
      if (bytes[p] == '\0' && (unit == 1 || bytes[p + 1] == '\0')) {
        return makeError("property list text holds a NUL character");
      }
    }
  }
  return okStatus();
}

// The sum is made in 64 bits, since late dates pass the 32-bit range once the offset is added.
// 86400 gives "2001-01-02T00:00:00Z"; gmtime_r works in UTC, which the fixed Z in the format
// relies on.
std::string isoDate(std::int32_t secondsSince2001) {
  const std::time_t t = static_cast<std::time_t>(secondsSince2001 + kPlistEpochOffset);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

// Declared ahead because it and the two container functions below call each other.
Expected<Json> toJson(plist_t node, int depth);

// A dictionary key as libplist hands it out (a copy the caller frees).
Expected<Json> keyText(char* raw) {
  // Takes ownership before anything can return, so the key is freed on the error path too.
  PlistText text(raw);
  const std::string_view view = text ? std::string_view(text.get()) : std::string_view();
  if (!isValidUtf8(view)) return makeError("property list key is not UTF-8");
  return Json(std::string(view));
}

// Errors leave the loop by break instead of returning, so that the iterator is freed on every
// path. Each key is a copy that keyText frees, while value still belongs to node.
Expected<Json> dictionaryToJson(plist_t node, int depth) {
  Json out = Json::object();
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(node, &it);
  Status status;
  for (;;) {
    // Both are reset on each pass: a value left null by the call is what marks the end of the
    // dictionary.
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(node, it, &key, &value);
    if (!value) {
      std::free(key);
      break;
    }
    Expected<Json> name = keyText(key);
    if (!name) {
      status = name.error();
      break;
    }
    Expected<Json> member = toJson(value, depth + 1);
    if (!member) {
      status = member.error();
      break;
    }
    out[name->get<std::string>()] = std::move(*member);
  }
  std::free(it);
  if (!status) return status.error();
  return out;
}

Expected<Json> arrayToJson(plist_t node, int depth) {
  Json out = Json::array();
  const std::uint32_t n = plist_array_get_size(node);
  for (std::uint32_t i = 0; i < n; ++i) {
    Expected<Json> item = toJson(plist_array_get_item(node, i), depth + 1);
    if (!item) return item.error();
    out.push_back(std::move(*item));
  }
  return out;
}

Expected<Json> toJson(plist_t node, int depth) {
  // The root has depth 0, so a value at depth 64 is accepted and one at 65 refused. Binary lists
  // get their nesting limit here, as checkBinary caps only the number of objects.
  if (depth > kMaxPropertyListDepth) return makeError("property list nested too deeply");
  switch (plist_get_node_type(node)) {
    case PLIST_DICT:
      return dictionaryToJson(node, depth);
    case PLIST_ARRAY:
      return arrayToJson(node, depth);
    case PLIST_STRING: {
      std::uint64_t length = 0;
      // This pointer belongs to the node and must not be freed, unlike the key and data buffers;
      // the text is copied into the JSON value.
      const char* text = plist_get_string_ptr(node, &length);
      const std::string_view view = text ? std::string_view(text, length) : std::string_view();
      if (!isValidUtf8(view)) return makeError("property list text is not UTF-8");
      return Json(std::string(view));
    }
    case PLIST_BOOLEAN: {
      std::uint8_t v = 0;
      plist_get_bool_val(node, &v);
      return Json(v != 0);
    }
    case PLIST_UINT: {
      // libplist keeps negative integers as their two's complement.
      std::uint64_t v = 0;
      plist_get_uint_val(node, &v);
      // The cast brings the sign back: a stored 0xFFFFFFFFFFFFFFFF becomes -1.
      return Json(static_cast<std::int64_t>(v));
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      // JSON has no way to write infinity or NaN, so these become null.
      return std::isfinite(v) ? Json(v) : Json();
    }
    case PLIST_DATE: {
      // The microseconds are fetched because the call delivers both parts, then dropped; the text
      // has whole seconds.
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return Json(isoDate(sec));
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      PlistText data(raw);
      return Json(base64Encode(std::string_view(data.get(), data ? length : 0)));
    }
    // Becomes a plain integer, so the result no longer tells it from a PLIST_UINT.
    case PLIST_UID: {
      std::uint64_t v = 0;
      plist_get_uid_val(node, &v);
      return Json(static_cast<std::int64_t>(v));
    }
    // Neither is a value in its own right, so both leave the switch for the error below.
    case PLIST_KEY:
    case PLIST_NONE:
      break;
  }
  return makeError("property list holds an unknown value");
}

}  // namespace

Expected<Json> parsePropertyList(std::string_view bytes, std::size_t maxBytes) {
  if (bytes.empty()) return makeError("property list is empty");
  // The second limit holds whatever maxBytes says: the length is passed to libplist as 32 bits and
  // a larger one would be cut off.
  if (bytes.size() > maxBytes || bytes.size() > UINT32_MAX) {
    return makeError("property list larger than " + std::to_string(maxBytes) + " bytes");
  }
  const Status checked = bytes.starts_with(kBinaryMagic) ? checkBinary(bytes) : checkXml(bytes);
  if (!checked) return checked.error();
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  PlistNode root(raw);
  // The result code of the parse is not looked at; a root that is still null is what signals
  // failure.
  if (!root) return makeError("not a property list");
  return toJson(root.get(), 0);
}

Expected<Json> readPropertyList(const std::filesystem::path& file, std::size_t maxBytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // Refuses an oversized file before reading it. If the size cannot be found, readFile is left to
  // report the reason.
  if (!ec && size > maxBytes) {
    return makeError(file.filename().string() + ": larger than " + std::to_string(maxBytes) +
                     " bytes");
  }
  Expected<std::string> bytes = readFile(file, maxBytes);
  if (!bytes) return bytes.error();
  Expected<Json> value = parsePropertyList(*bytes, maxBytes);
  if (!value) return makeError(file.filename().string() + ": " + value.error().message);
  return value;
}

}  // namespace ovra::platform
