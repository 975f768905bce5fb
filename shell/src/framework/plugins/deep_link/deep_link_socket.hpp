#pragma once

// Handing deep links from a new launch to a running copy, over a Unix socket
// in the user's runtime directory. The directory is the user's alone (0700)
// and each side checks that the other runs as the same user, so no other
// account can inject links or receive them.
//
// Exactly one running copy listens: the one holding an exclusive lock on
// "deep-link.lock" beside the socket. Every other copy waits for that lock
// and takes over listening when the holder exits (or crashes: the kernel
// drops its lock). Only a lock holder removes or creates the socket file, so
// copies starting together can never remove each other's socket.

#include "common/result.hpp"
#include "common/unique_fd.hpp"

#include <atomic>
#include <chrono>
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

// How long a launch tries to hand its links over before it gives up.
inline constexpr std::chrono::milliseconds HAND_OVER_DEADLINE{2000};
// How long the listener waits for one launch to send its links.
inline constexpr std::chrono::milliseconds CLIENT_DEADLINE{1000};

// true when the listening copy took the URLs. false when this launch keeps
// them: no copy holds the lock, none could be reached before the deadline,
// or the socket's folder is unusable (nothing was sent). Fails when the URLs were sent but their receipt was not
// confirmed in time: they may have arrived, so the launch must not open them
// itself.
Result<bool> forward_deep_links(const std::filesystem::path& socket, const std::vector<std::string>& urls,
                                std::chrono::milliseconds deadline = HAND_OVER_DEADLINE);

class DeepLinkListener {
  public:
    using Receive = std::function<void(std::vector<std::string> urls)>;

    // Listens at once when no other copy holds the lock, else waits for it in
    // the background and takes over. URLs that are not links of the scheme
    // are dropped before on_urls sees them; on_urls runs on the listener's
    // thread.
    static Result<std::unique_ptr<DeepLinkListener>> start(const std::filesystem::path& socket,
                                                           std::string scheme, Receive on_urls);
    ~DeepLinkListener();

    // Whether this copy is the one listening now.
    bool listening() const { return m_listening.load(); }

  private:
    struct Client;
    DeepLinkListener(std::filesystem::path socket, UniqueFd lock, UniqueFd wake_read, UniqueFd wake_write,
                     std::string scheme, Receive on_urls);
    void serve();
    bool try_to_listen();
    void accept_clients(std::vector<Client>& clients);
    bool read_client(Client& client);
    void deliver(const std::string& message);

    std::filesystem::path m_socket;
    UniqueFd m_lock;
    UniqueFd m_listener{-1};
    UniqueFd m_wake_read;
    UniqueFd m_wake_write;
    std::string m_scheme;
    Receive m_on_urls;
    std::atomic<bool> m_listening{false};
    std::thread m_thread;
};

} // namespace vt::deep_link
