#pragma once

// Handing deep links from a new launch to the copy that is already running,
// over a Unix socket in the user's runtime directory. The directory is the
// user's alone (0700) and each side checks that the other runs as the same
// user, so no other account can inject links or receive them.

#include "common/result.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vt::deep_link {

// $XDG_RUNTIME_DIR/<identifier>/deep-link.sock, or a private folder under
// the temporary directory when there is no runtime directory.
std::filesystem::path default_socket_path(const std::string& identifier);

// true when a running copy took the URLs; false when none listens.
Result<bool> forward_deep_links(const std::filesystem::path& socket, const std::vector<std::string>& urls);

class DeepLinkListener {
  public:
    using Receive = std::function<void(std::vector<std::string> urls)>;

    // Listens unless another live copy already does (then answers null: that
    // copy receives the links of later launches). URLs that are not links of
    // the scheme are dropped before on_urls sees them.
    static Result<std::unique_ptr<DeepLinkListener>> start(const std::filesystem::path& socket,
                                                           std::string scheme, Receive on_urls);
    ~DeepLinkListener();

  private:
    DeepLinkListener(std::filesystem::path socket, int listener, int wake_read, int wake_write,
                     std::string scheme, Receive on_urls);
    void serve();
    void answer(int client);

    std::filesystem::path m_socket;
    int m_listener;
    int m_wake_read;
    int m_wake_write;
    std::string m_scheme;
    Receive m_on_urls;
    std::thread m_thread;
};

} // namespace vt::deep_link
