#include "framework/plugins/deep_link/deep_link_socket.hpp"

#include "common/posix_io.hpp"
#include "framework/plugins/deep_link/deep_link_urls.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vt::deep_link {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view ACK = "ok\n";
constexpr std::size_t MAX_MESSAGE = MAX_URLS * (MAX_URL_BYTES + 1);
// Launches served at the same time; more wait in the backlog for a slot,
// which the client deadline frees within a second.
constexpr std::size_t MAX_CLIENTS = 16;
// How often a copy that does not listen looks whether the lock is free.
constexpr std::chrono::milliseconds TAKE_OVER_POLL{50};
constexpr std::chrono::milliseconds CONNECT_RETRY{10};

// The folder must be a real directory of ours that nobody else can enter.
Result<void> ensure_private_directory(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(errno_text("deep-link directory"));
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0)
        return fail(errno_text("deep-link directory"));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return fail("deep-link directory is not private");
    if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return fail(errno_text("deep-link directory"));
    return {};
}

std::filesystem::path lock_path(const std::filesystem::path& socket) {
    return socket.parent_path() / "deep-link.lock";
}

Result<UniqueFd> open_lock(const std::filesystem::path& socket) {
    if (auto dir = ensure_private_directory(socket.parent_path()); !dir)
        return fail(dir.error());
    UniqueFd fd(::open(lock_path(socket).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0)
        return fail(errno_text("deep-link lock"));
    return fd;
}

// true when this open file now holds the lock.
bool take_lock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

Result<sockaddr_un> socket_address(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    if (path.size() >= sizeof address.sun_path)
        return fail("deep-link socket path is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool peer_is_same_user(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void set_timeouts(int fd, Clock::time_point deadline) {
    const int left = std::max(1, milliseconds_until(deadline));
    timeval timeout{left / 1000, (left % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// A connected socket, or -1 with errno set. Never waits: a listener whose
// backlog is full answers EAGAIN instead of holding the launch in connect().
int connect_now(const sockaddr_un& address) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return -1;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return -1;
    return fd.release();
}

std::string read_until_closed(int fd, std::size_t limit) {
    std::string data;
    char buffer[64];
    while (data.size() < limit) {
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, limit - data.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

} // namespace

std::filesystem::path default_socket_path(const std::string& identifier) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::filesystem::path(runtime) / identifier / "deep-link.sock";
    return std::filesystem::temp_directory_path() / (identifier + "-" + std::to_string(::getuid())) /
           "deep-link.sock";
}

Result<bool> forward_deep_links(const std::filesystem::path& socket, const std::vector<std::string>& urls,
                                std::chrono::milliseconds deadline_after) {
    const auto deadline = Clock::now() + deadline_after;
    // Where no copy can listen either, this launch keeps its links.
    auto address = socket_address(socket);
    auto lock = open_lock(socket);
    if (!address || !lock)
        return false;

    // The holder may be between taking the lock and binding, or busy: retry
    // until the deadline, and keep the links once nobody holds the lock.
    UniqueFd fd(-1);
    for (;;) {
        if (take_lock(lock->get()))
            return false;
        fd = UniqueFd(connect_now(*address));
        if (fd.get() >= 0)
            break;
        if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR)
            return fail(errno_text("deep-link hand-over"));
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(CONNECT_RETRY);
    }
    if (!peer_is_same_user(fd.get()))
        return fail("deep-link listener runs as another user");

    set_timeouts(fd.get(), deadline);
    std::string message;
    for (const auto& url : urls)
        message += url + "\n";
    if (!send_all(fd.get(), message) || ::shutdown(fd.get(), SHUT_WR) != 0)
        return fail(errno_text("deep-link hand-over"));
    if (read_until_closed(fd.get(), ACK.size()) != ACK)
        return fail("deep-link hand-over was not confirmed in time");
    return true;
}

struct DeepLinkListener::Client {
    UniqueFd fd;
    Clock::time_point deadline;
    std::string message;
};

Result<std::unique_ptr<DeepLinkListener>> DeepLinkListener::start(const std::filesystem::path& socket,
                                                                  std::string scheme, Receive on_urls) {
    if (auto address = socket_address(socket); !address)
        return fail(address.error());
    auto lock = open_lock(socket);
    if (!lock)
        return fail(lock.error());
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(errno_text("deep-link listener"));
    std::unique_ptr<DeepLinkListener> listener(new DeepLinkListener(
        socket, std::move(*lock), UniqueFd(wake[0]), UniqueFd(wake[1]), std::move(scheme), std::move(on_urls)));
    // Listening at once when the lock is free, so a launch right after start
    // finds this copy.
    listener->try_to_listen();
    listener->m_thread = std::thread([raw = listener.get()] { raw->serve(); });
    return listener;
}

DeepLinkListener::DeepLinkListener(std::filesystem::path socket, UniqueFd lock, UniqueFd wake_read,
                                   UniqueFd wake_write, std::string scheme, Receive on_urls)
    : m_socket(std::move(socket)), m_lock(std::move(lock)), m_wake_read(std::move(wake_read)),
      m_wake_write(std::move(wake_write)), m_scheme(std::move(scheme)), m_on_urls(std::move(on_urls)) {}

DeepLinkListener::~DeepLinkListener() {
    (void)!::write(m_wake_write.get(), "x", 1);
    if (m_thread.joinable())
        m_thread.join();
    // The socket goes while the lock is still held, so the next holder finds
    // the place clean and nobody else ever removes a live socket.
    if (m_listening.load())
        ::unlink(m_socket.c_str());
    m_listener = UniqueFd(-1);
    m_lock = UniqueFd(-1);
}

bool DeepLinkListener::try_to_listen() {
    if (!take_lock(m_lock.get()))
        return false;
    auto address = socket_address(m_socket);
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // Whatever is there was left by a holder that crashed.
    ::unlink(m_socket.c_str());
    if (listener.get() < 0 ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(m_socket.c_str(), 0600) != 0 || ::listen(listener.get(), SOMAXCONN) != 0) {
        // Leave the place to a copy that can listen.
        ::unlink(m_socket.c_str());
        ::flock(m_lock.get(), LOCK_UN);
        return false;
    }
    m_listener = std::move(listener);
    m_listening = true;
    return true;
}

void DeepLinkListener::serve() {
    std::vector<Client> clients;
    for (;;) {
        std::vector<pollfd> fds{{m_wake_read.get(), POLLIN, 0}};
        const bool accepting = m_listening && clients.size() < MAX_CLIENTS;
        if (accepting)
            fds.push_back({m_listener.get(), POLLIN, 0});
        const std::size_t first_client = fds.size();
        for (const auto& client : clients)
            fds.push_back({client.fd.get(), POLLIN, 0});

        int timeout = m_listening ? -1 : static_cast<int>(TAKE_OVER_POLL.count());
        for (const auto& client : clients) {
            const int left = milliseconds_until(client.deadline);
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;

        if (!m_listening) {
            try_to_listen();
            continue;
        }
        // Each connection is served as its bytes arrive; one that is slow
        // holds only its own slot, and only until its deadline.
        std::vector<Client> still_open;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            const bool readable = fds[first_client + i].revents != 0;
            if (readable && !read_client(client))
                continue;
            if (Clock::now() >= client.deadline)
                continue;
            still_open.push_back(std::move(client));
        }
        clients = std::move(still_open);
        if (accepting && fds[1].revents != 0)
            accept_clients(clients);
    }
}

void DeepLinkListener::accept_clients(std::vector<Client>& clients) {
    while (clients.size() < MAX_CLIENTS) {
        UniqueFd client(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (client.get() < 0)
            return;
        if (!peer_is_same_user(client.get()))
            continue;
        clients.push_back({std::move(client), Clock::now() + CLIENT_DEADLINE, {}});
    }
}

// false once the client is done with (answered or dropped).
bool DeepLinkListener::read_client(Client& client) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(client.fd.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            client.message.append(buffer, static_cast<std::size_t>(n));
            if (client.message.size() > MAX_MESSAGE)
                return false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0)
            return false;
        // The launch has sent everything.
        deliver(client.message);
        (void)send_all(client.fd.get(), ACK);
        return false;
    }
}

void DeepLinkListener::deliver(const std::string& message) {
    std::vector<std::string> urls;
    std::size_t start = 0;
    while (start < message.size() && urls.size() < MAX_URLS) {
        auto end = message.find('\n', start);
        if (end == std::string::npos)
            end = message.size();
        std::string line = message.substr(start, end - start);
        if (is_deep_link(line, m_scheme))
            urls.push_back(std::move(line));
        start = end + 1;
    }
    if (!urls.empty())
        m_on_urls(std::move(urls));
}

} // namespace vt::deep_link
