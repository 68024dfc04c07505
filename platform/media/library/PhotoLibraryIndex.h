// The photo library's index: every asset and album, kept as one JSON file that is
// rewritten atomically (temp file, fsync, rename) on each change, so a crash leaves the
// old index or the new one. Loading skips entries it cannot trust (bad identifiers, file
// names that would leave the library) and keeps an unreadable file aside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/library/PhotoAsset.h"

namespace ovra::platform::media {

class PhotoLibraryIndex {
 public:
  std::vector<PhotoAsset> assets;  // in the order they were added
  std::vector<PhotoAlbum> albums;  // in the order they were created

  // The index in file (empty when there is none). An unreadable index is renamed to
  // "<file>.unreadable" and an empty one returned, so nothing overwrites what was there.
  static PhotoLibraryIndex load(const std::filesystem::path& file);
  MediaStatus save(const std::filesystem::path& file) const;

  std::string toJson() const;
  static std::optional<PhotoLibraryIndex> fromJson(std::string_view text);

  const PhotoAsset* asset(std::string_view id) const;
  // The first album with exactly this title.
  PhotoAlbum* album(std::string_view title);
  const PhotoAlbum* albumById(std::string_view id) const;
  PhotoAlbum* albumById(std::string_view id);
};

}  // namespace ovra::platform::media
