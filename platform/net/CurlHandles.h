// Owning handles for libcurl's objects, so every path out of a function frees them. Private to
// platform/net: nothing outside it sees curl.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace ovra::platform::curl {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct StringDeleter {
  void operator()(char* s) const { curl_free(s); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct EasyDeleter {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};

using Url = std::unique_ptr<CURLU, UrlDeleter>;
// A string curl allocated (curl_url_get, curl_easy_escape).
using String = std::unique_ptr<char, StringDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;
using Easy = std::unique_ptr<CURL, EasyDeleter>;

}  // namespace ovra::platform::curl
