#pragma once

// Hands a URL to the system: the browser for web links, the mail or phone
// program for mailto: and tel:. Tests record instead of launching.

#include "common/result.hpp"
#include "platform/development_build.hpp"

#include <memory>
#include <string>

namespace vt {

class OpenerBackend {
  public:
    virtual ~OpenerBackend() = default;
    virtual Result<void> open_url(const std::string& url) = 0;
};

// GIO's default handler for the URL's scheme; in development builds
// VANTREL_TEST_OPENER_LOG names a file that records each URL on a line of
// its own instead.
std::unique_ptr<OpenerBackend> make_opener_backend(DevelopmentBuild development);

std::unique_ptr<OpenerBackend> make_recording_opener_backend(std::string log_path);

} // namespace vt
