#include "framework/plugins/deep_link/deep_link_socket.hpp"

#include "common/posix_io.hpp"
#include "common/unique_fd.hpp"
#include "framework/plugins/deep_link/deep_link_urls.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vt::deep_link {
namespace {

constexpr std::string_view ACK = "ok\n";
constexpr std::size_t MAX_MESSAGE = MAX_URLS * (MAX_URL_BYTES + 1);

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

void set_timeout(int fd, int seconds) {
    timeval timeout{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

std::string read_up_to(int fd, std::size_t limit) {
    std::string data;
    char buffer[4096];
    while (data.size() < limit) {
        ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, limit - data.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

// -1 with errno set when nothing listens there.
int connect_to(const sockaddr_un& address) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return -1;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd.release();
}

} // namespace

std::filesystem::path default_socket_path(const std::string& identifier) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::filesystem::path(runtime) / identifier / "deep-link.sock";
    return std::filesystem::temp_directory_path() / (identifier + "-" + std::to_string(::getuid())) /
           "deep-link.sock";
}

Result<bool> forward_deep_links(const std::filesystem::path& socket, const std::vector<std::string>& urls) {
    auto address = socket_address(socket);
    if (!address)
        return fail(address.error());
    if (auto dir = ensure_private_directory(socket.parent_path()); !dir)
        return fail(dir.error());

    UniqueFd fd(connect_to(*address));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            return false;
        return fail(errno_text("deep-link forwarding"));
    }
    if (!peer_is_same_user(fd.get()))
        return fail("deep-link listener runs as another user");
    set_timeout(fd.get(), 5);

    std::string message;
    for (const auto& url : urls)
        message += url + "\n";
    if (!send_all(fd.get(), message) || ::shutdown(fd.get(), SHUT_WR) != 0)
        return fail(errno_text("deep-link forwarding"));
    if (read_up_to(fd.get(), ACK.size()) != ACK)
        return fail("deep-link forwarding was not acknowledged");
    return true;
}

Result<std::unique_ptr<DeepLinkListener>> DeepLinkListener::start(const std::filesystem::path& socket,
                                                                  std::string scheme, Receive on_urls) {
    auto address = socket_address(socket);
    if (!address)
        return fail(address.error());
    if (auto dir = ensure_private_directory(socket.parent_path()); !dir)
        return fail(dir.error());

    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0)
        return fail(errno_text("deep-link socket"));
    auto bind_socket = [&] {
        return ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    };
    if (!bind_socket()) {
        if (errno != EADDRINUSE)
            return fail(errno_text("deep-link socket"));
        if (UniqueFd live(connect_to(*address)); live.get() >= 0)
            return std::unique_ptr<DeepLinkListener>();
        // Left behind by a copy that ended without cleaning up.
        ::unlink(socket.c_str());
        if (!bind_socket())
            return fail(errno_text("deep-link socket"));
    }
    if (::chmod(socket.c_str(), 0600) != 0 || ::listen(listener.get(), 8) != 0) {
        ::unlink(socket.c_str());
        return fail(errno_text("deep-link socket"));
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        ::unlink(socket.c_str());
        return fail(errno_text("deep-link socket"));
    }
    return std::unique_ptr<DeepLinkListener>(new DeepLinkListener(
        socket, listener.release(), wake[0], wake[1], std::move(scheme), std::move(on_urls)));
}

DeepLinkListener::DeepLinkListener(std::filesystem::path socket, int listener, int wake_read, int wake_write,
                                   std::string scheme, Receive on_urls)
    : m_socket(std::move(socket)), m_listener(listener), m_wake_read(wake_read), m_wake_write(wake_write),
      m_scheme(std::move(scheme)), m_on_urls(std::move(on_urls)) {
    m_thread = std::thread([this] { serve(); });
}

DeepLinkListener::~DeepLinkListener() {
    (void)!::write(m_wake_write, "x", 1);
    m_thread.join();
    ::unlink(m_socket.c_str());
    ::close(m_listener);
    ::close(m_wake_read);
    ::close(m_wake_write);
}

void DeepLinkListener::serve() {
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake_read, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        answer(client);
        ::close(client);
    }
}

void DeepLinkListener::answer(int client) {
    if (!peer_is_same_user(client))
        return;
    set_timeout(client, 2);
    const std::string message = read_up_to(client, MAX_MESSAGE);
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
    send_all(client, ACK);
}

} // namespace vt::deep_link
