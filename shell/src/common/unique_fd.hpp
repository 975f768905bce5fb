#pragma once

// Owns one POSIX file descriptor and closes it when it goes out of scope.

#include <unistd.h>
#include <utility>

namespace vt {

class UniqueFd {
  public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = other.release();
        }
        return *this;
    }

    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who then closes it.
    int release() { return std::exchange(m_fd, -1); }
    // close() reports write-back errors that the destructor would lose:
    // callers that wrote a file call this and check the result.
    int close() { return ::close(release()); }

  private:
    int m_fd;
};

} // namespace vt
