/*
 * Converts the in-memory asset and album lists to JSON text and back, and reads or writes that
 * text as a file. Loading runs from the file read through fromJson to one builder per entry, which
 * rejects unusable records; fromJson then removes duplicates and dangling album references.
 * Lookups are linear scans that return pointers into the public vectors, so adding or removing
 * elements can invalidate a pointer obtained earlier.
 */
#include "platform/media/library/PhotoLibraryIndex.h"

#include <algorithm>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Uuid.h"
#include "platform/media/MediaFileIo.h"

namespace ovra::platform::media {

namespace {

constexpr int kVersion = 1;
constexpr std::int64_t kMaxIndexBytes = 64LL * 1024 * 1024;

// The keys written here must match those read in assetFrom, since an optional key that differs
// silently becomes a default on the next load.
Json assetJson(const PhotoAsset& a) {
  return Json{{"id", a.localIdentifier},
              {"mediaType", static_cast<int>(a.mediaType)},
              {"file", a.fileName},
              {"type", a.uniformTypeIdentifier},
              {"width", a.pixelWidth},
              {"height", a.pixelHeight},
              {"duration", a.duration},
              {"created", a.creationDate},
              {"modified", a.modificationDate}};
}

// Identifier, media type and file name are mandatory, and without them the entry is dropped. The
// other fields fall back to empty or zero, so a sparse entry still loads.
std::optional<PhotoAsset> assetFrom(const Json& j) {
  PhotoAsset a;
  auto id = jsonString(j, "id");
  auto type = jsonInt(j, "mediaType");
  auto file = jsonString(j, "file");
  if (!id || !isUuid(*id) || !type || !file || !safePathComponent(*file)) return std::nullopt;
  // The range is checked before the cast so that a stored 0 or 3 never becomes an enum value.
  if (*type != 1 && *type != 2) return std::nullopt;
  a.localIdentifier = *id;
  a.mediaType = static_cast<PhotoMediaType>(*type);
  a.fileName = *file;
  a.uniformTypeIdentifier = jsonString(j, "type").value_or("");
  a.pixelWidth = static_cast<int>(jsonInt(j, "width").value_or(0));
  a.pixelHeight = static_cast<int>(jsonInt(j, "height").value_or(0));
  a.duration = jsonDouble(j, "duration").value_or(0);
  a.creationDate = jsonInt(j, "created").value_or(0);
  // Relies on creationDate being set just above: created 500 with no modified yields 500, and
  // neither yields 0.
  a.modificationDate = jsonInt(j, "modified").value_or(a.creationDate);
  return a;
}

std::optional<PhotoAlbum> albumFrom(const Json& j) {
  PhotoAlbum album;
  auto id = jsonString(j, "id");
  auto title = jsonString(j, "title");
  if (!id || !isUuid(*id) || !title) return std::nullopt;
  album.localIdentifier = *id;
  album.localizedTitle = *title;
  // A missing list leaves an empty album, and elements that are not strings are skipped without
  // rejecting it.
  if (const Json* ids = jsonArray(j, "assets")) {
    for (const Json& each : *ids) {
      if (each.is_string()) album.assetIdentifiers.push_back(each.get<std::string>());
    }
  }
  return album;
}

}  // namespace

std::string PhotoLibraryIndex::toJson() const {
  Json assetList = Json::array();
  for (const PhotoAsset& a : assets) assetList.push_back(assetJson(a));
  Json albumList = Json::array();
  for (const PhotoAlbum& album : albums) {
    albumList.push_back(Json{{"id", album.localIdentifier},
                             {"title", album.localizedTitle},
                             {"assets", album.assetIdentifiers}});
  }
  return dumpJson(Json{{"version", kVersion}, {"assets", assetList}, {"albums", albumList}}, 1);
}

// Returns nullopt only when the text does not parse to an object; bad entries merely go missing.
// Assets must be read before albums, because album members are checked against the assets already
// accepted.
std::optional<PhotoLibraryIndex> PhotoLibraryIndex::fromJson(std::string_view text) {
  auto parsed = parseJsonObject(text);
  if (!parsed) return std::nullopt;
  PhotoLibraryIndex index;
  if (const Json* list = jsonArray(*parsed, "assets")) {
    for (const Json& each : *list) {
      auto a = assetFrom(each);
      // With duplicate identifiers the first entry wins.
      if (a && !index.asset(a->localIdentifier)) index.assets.push_back(std::move(*a));
    }
  }
  if (const Json* list = jsonArray(*parsed, "albums")) {
    for (const Json& each : *list) {
      auto album = albumFrom(each);
      if (!album || index.albumById(album->localIdentifier)) continue;
      // Only assets the index knows, each once.
      std::vector<std::string> known;
      for (auto& id : album->assetIdentifiers) {
        // Order is kept: members A, B, A, X with only A and B in the index become A, B.
        if (index.asset(id) && std::find(known.begin(), known.end(), id) == known.end()) {
          known.push_back(id);
        }
      }
      album->assetIdentifiers = std::move(known);
      index.albums.push_back(std::move(*album));
    }
  }
  return index;
}

PhotoLibraryIndex PhotoLibraryIndex::load(const std::filesystem::path& file) {
  auto bytes = readMediaFile(file, kMaxIndexBytes);
  if (!bytes) {
    // A missing file is the normal first start, so it gives an empty index without a warning.
    if (bytes.error().kind != MediaErrorKind::NotFound) {
      Log::warning("PhotoLibrary", "index unreadable: " + bytes.error().message);
    }
    return {};
  }
  if (auto index = fromJson(*bytes)) return std::move(*index);
  Log::warning("PhotoLibrary", "index is not valid JSON; kept aside, starting empty");
  std::filesystem::path aside = file;
  // Appending with += adds no separator, so index.json becomes index.json.unreadable in the same
  // directory.
  aside += ".unreadable";
  (void)renameFile(file, aside);
  return {};
}

MediaStatus PhotoLibraryIndex::save(const std::filesystem::path& file) const {
  return writeMediaFileAtomically(file, toJson());
}

const PhotoAsset* PhotoLibraryIndex::asset(std::string_view id) const {
  for (const PhotoAsset& a : assets) {
    if (a.localIdentifier == id) return &a;
  }
  return nullptr;
}

PhotoAlbum* PhotoLibraryIndex::album(std::string_view title) {
  for (PhotoAlbum& album : albums) {
    if (album.localizedTitle == title) return &album;
  }
  return nullptr;
}

const PhotoAlbum* PhotoLibraryIndex::albumById(std::string_view id) const {
  for (const PhotoAlbum& album : albums) {
    if (album.localIdentifier == id) return &album;
  }
  return nullptr;
}

PhotoAlbum* PhotoLibraryIndex::albumById(std::string_view id) {
  // as_const selects the const overload; without it this would call itself forever. Casting the
  // const away is valid because this object is not const here.
  return const_cast<PhotoAlbum*>(std::as_const(*this).albumById(id));
}

}  // namespace ovra::platform::media
