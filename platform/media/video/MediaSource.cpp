/*
 * Turns a path, a file URL or a byte string into a source value, and refuses text that names a
 * remote place. fromPathOrUrl measures the scheme, strips the host, query and fragment, decodes
 * the percent escapes and only then hands the path to file(). A source counts as bytes exactly
 * when data_ is set. Nothing here touches the disk, so a missing file is not noticed at this
 * stage.
 */
#include "platform/media/video/MediaSource.h"

#include <cctype>

#include "platform/foundation/Text.h"

namespace ovra::platform::media {
namespace {

// Length of a leading "scheme:" (RFC 3986), 0 when there is none. A single letter followed by
// ':' is not taken for a scheme so that odd relative names stay paths.
std::size_t schemeLength(const std::string& text) {
  // The cast matters: std::isalpha is undefined for a negative char, which a UTF-8 byte can be.
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ':') return i >= 2 ? i : 0;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes %XX escapes, so "a%20b" becomes "a b". A cut-off or non-hex escape fails the whole text,
// and so does %00, because a zero byte would end the path early in C calls.
MediaExpected<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) {
      return mediaError(MediaErrorKind::Corrupt, "malformed file URL");
    }
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return mediaError(MediaErrorKind::Corrupt, "malformed file URL");
    const char decoded = static_cast<char>(hi * 16 + lo);
    if (decoded == '\0') return mediaError(MediaErrorKind::Corrupt, "malformed file URL");
    out.push_back(decoded);
    i += 2;
  }
  return out;
}

}  // namespace

MediaSource MediaSource::file(std::string path) {
  MediaSource s;
  s.path_ = std::move(path);
  return s;
}

MediaSource MediaSource::bytes(std::string data) {
  return bytes(std::make_shared<const std::string>(std::move(data)));
}

MediaSource MediaSource::bytes(std::shared_ptr<const std::string> data) {
  MediaSource s;
  // A null pointer becomes an empty string, since a null data_ would turn this into a file source.
  s.data_ = data ? std::move(data) : std::make_shared<const std::string>();
  return s;
}

bool MediaSource::isRemoteUrl(const std::string& text) {
  const std::size_t n = schemeLength(text);
  return n > 0 && !equalsAsciiNoCase(std::string_view(text).substr(0, n), "file");
}

MediaExpected<MediaSource> MediaSource::fromPathOrUrl(const std::string& text) {
  if (text.empty()) return mediaError(MediaErrorKind::NotFound, "no media path");
  const std::size_t n = schemeLength(text);
  // A plain path is taken literally: "%20", "?" and "#" in it are kept.
  if (n == 0) return file(text);
  if (!equalsAsciiNoCase(std::string_view(text).substr(0, n), "file")) {
    return mediaError(MediaErrorKind::Refused, "remote media is not opened");
  }
  std::string_view rest = std::string_view(text).substr(n + 1);
  // file:///abs/path and file://localhost/abs/path; any other host is remote.
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
      return mediaError(MediaErrorKind::Corrupt, "malformed file URL");
    }
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !equalsAsciiNoCase(host, "localhost")) {
      return mediaError(MediaErrorKind::Refused, "remote media is not opened");
    }
    rest.remove_prefix(slash);
  }
  // Cut before decoding, so that an escaped %3F or %23 stays part of the file name.
  const std::size_t cut = rest.find_first_of("?#");
  if (cut != std::string_view::npos) rest = rest.substr(0, cut);
  auto path = percentDecoded(rest);
  if (!path) return path.error();
  if (path->empty()) return mediaError(MediaErrorKind::NotFound, "no media path");
  return file(std::move(*path));
}

std::string MediaSource::describe() const {
  if (data_) return "<" + std::to_string(data_->size()) + " bytes>";
  const std::size_t slash = path_.find_last_of('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

}  // namespace ovra::platform::media
