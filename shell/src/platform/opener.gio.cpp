#include "platform/opener.hpp"

#include <gio/gio.h>

#include <cstdlib>

namespace vt {
namespace {

class GioOpener final : public OpenerBackend {
  public:
    Result<void> open_url(const std::string& url) override {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
            return {};
        std::string message = error ? error->message : "cannot open the URL";
        g_clear_error(&error);
        return fail(message);
    }
};

} // namespace

std::unique_ptr<OpenerBackend> make_opener_backend(DevelopmentBuild development) {
    if (development == DevelopmentBuild::Yes) {
        if (const char* log = std::getenv("VANTREL_TEST_OPENER_LOG"); log != nullptr && *log != '\0') {
            return make_recording_opener_backend(log);
        }
    }
    return std::make_unique<GioOpener>();
}

} // namespace vt
