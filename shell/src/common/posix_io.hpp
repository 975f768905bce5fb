#pragma once

// Small POSIX I/O helpers: error texts, and writing a whole buffer through
// calls that may write only part of it or be interrupted by a signal.

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace vt {

// "what: <the system's description of the current errno>".
inline std::string errno_text(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Calls `write_some(data, size)`, which behaves like write(2), until every
// byte is out. False with errno set when a call fails; a call that writes
// nothing counts as an I/O error rather than looping forever.
template <typename WriteSome> bool write_fully(std::string_view bytes, WriteSome write_some) {
    while (!bytes.empty()) {
        const ssize_t written = write_some(bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

inline bool write_all(int fd, std::string_view bytes) {
    return write_fully(bytes, [fd](const char* data, std::size_t size) { return ::write(fd, data, size); });
}

// For sockets: a peer that has gone away gives EPIPE instead of SIGPIPE.
inline bool send_all(int fd, std::string_view bytes) {
    return write_fully(
        bytes, [fd](const char* data, std::size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); });
}

} // namespace vt
