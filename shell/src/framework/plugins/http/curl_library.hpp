#pragma once

// libcurl, loaded the first time a request is made rather than with the
// program: linked, it and the libraries only it needs (its TLS, LDAP, SSH and
// RTMP stacks) are loaded and relocated on every start, before the window or
// the page can begin, for requests that most sessions make late or never.

#include "common/result.hpp"

#include <curl/curl.h>

#include <string>

namespace vt::http {

// The entry points the HTTP client calls.
struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_free) free;
};

// Loads the library of that name and finds every entry point, or says which
// could not be found. What it loads stays loaded.
Result<CurlLibrary> load_curl_library(const std::string& soname);

// libcurl itself, loaded and initialised once, on first use.
Result<const CurlLibrary*> curl_library();

} // namespace vt::http
