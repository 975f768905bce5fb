#pragma once

// Hands a URL to the system: the browser for web links, the mail or phone
// program for mailto: and tel:; shows a file in the file manager. Tests
// record instead of launching.

#include "common/result.hpp"
#include "platform/development_build.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace vt {

class OpenerBackend {
  public:
    virtual ~OpenerBackend() = default;
    virtual Result<void> open_url(const std::string& url) = 0;
    // Opens the file manager on the folder holding the item, with the item
    // selected where the file manager can do that.
    virtual Result<void> reveal_item_in_dir(const std::filesystem::path& item) = 0;
};

// GIO's default handler for the URL's scheme, and the file manager's D-Bus
// interface (org.freedesktop.FileManager1) for revealing, falling back to
// opening the folder; in development builds VANTREL_TEST_OPENER_LOG names a
// file that records each URL on a line of its own instead, and each revealed
// item as "reveal " and its path.
std::unique_ptr<OpenerBackend> make_opener_backend(DevelopmentBuild development);

std::unique_ptr<OpenerBackend> make_recording_opener_backend(std::string log_path);

} // namespace vt
