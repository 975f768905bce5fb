/*
 * Opens libcurl at run time, fills a table of its functions and shares one initialised table with
 * the whole process. A table is handed out only when every function was found and curl's global
 * set-up succeeded. The first outcome is kept, so after a failure later callers get the same error
 * without a new attempt.
 */
#include "framework/plugins/http/curl_library.hpp"

#include <dlfcn.h>

namespace vt::http {

namespace {

// The name the development package's link would have recorded.
constexpr const char* curl_soname = "libcurl.so.4";

// Sets the entry point, or names it as the first one missing.
template <typename Function>
void find(void* library, const char* name, Function& function, std::string& missing) {
    // The field's own type decides the cast. Only the first miss is kept, so with several
    // functions absent the error names the earliest one looked up.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr && missing.empty())
        missing = name;
}

} // namespace

Result<CurlLibrary> load_curl_library(const std::string& soname) {
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps the
    // library's names from serving other libraries loaded afterwards.
    void* library = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        return fail("http_client_unavailable: cannot load " + soname + (reason ? ": " + std::string(reason) : ""));
    }
    CurlLibrary curl{};
    std::string missing;
    find(library, "curl_global_init", curl.global_init, missing);
    find(library, "curl_easy_init", curl.easy_init, missing);
    find(library, "curl_easy_cleanup", curl.easy_cleanup, missing);
    find(library, "curl_easy_setopt", curl.easy_setopt, missing);
    find(library, "curl_easy_getinfo", curl.easy_getinfo, missing);
    find(library, "curl_easy_perform", curl.easy_perform, missing);
    find(library, "curl_easy_strerror", curl.easy_strerror, missing);
    find(library, "curl_slist_append", curl.slist_append, missing);
    find(library, "curl_slist_free_all", curl.slist_free_all, missing);
    find(library, "curl_url", curl.url, missing);
    find(library, "curl_url_set", curl.url_set, missing);
    find(library, "curl_url_get", curl.url_get, missing);
    find(library, "curl_url_cleanup", curl.url_cleanup, missing);
    find(library, "curl_free", curl.free, missing);
    if (!missing.empty()) {
        // Closed only on failure. On success the handle is left open, because the table's pointers
        // are valid only while the library stays loaded.
        dlclose(library);
        return fail("http_client_unavailable: " + soname + " has no " + missing);
    }
    return curl;
}

Result<const CurlLibrary*> curl_library() {
    // Loaded and initialised once, whichever thread asks first; curl's global
    // set-up is not safe to run beside other threads using it.
    static const Result<CurlLibrary> loaded = []() -> Result<CurlLibrary> {
        auto curl = load_curl_library(curl_soname);
        if (!curl)
            return curl;
        // Global set-up must come before other use of curl, so it runs inside the one-time
        // initialiser.
        if (const CURLcode code = curl->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
            return fail("http_client_unavailable: libcurl could not initialise: " +
                        std::string(curl->easy_strerror(code)));
        return curl;
    }();
    if (!loaded)
        return fail(loaded.error());
    // Points into the static result, so callers may keep it but must not free it.
    return &loaded.value();
}

} // namespace vt::http
