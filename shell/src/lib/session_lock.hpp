#pragma once

// The session lock: every read-modify-write of the stored session runs under
// it, so that the windows and running copies of the application sharing one
// secret store never interleave. It is a process-wide mutex plus an exclusive
// advisory lock on "session.lock" in the application data directory, taken in
// that order. Waiting for either is bounded: a command that cannot get the
// lock fails with a plain text instead of freezing the window.

#include "common/result.hpp"
#include "platform/secret_store.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

namespace vt {

inline constexpr std::string_view session_lock_file = "session.lock";

struct SessionLockOptions {
    std::filesystem::path data_dir;
    std::chrono::milliseconds wait_bound{5000};
};

// Store and clear write without reading, so a damaged or invalid session
// never stops them from replacing it.
enum class Revalidate { Yes, No };

class SessionLock;
class SessionGuard;

// Fails with the file system's text, the secret store's or JSON reader's
// text of a re-validation read, "session_invalid", or the wait-bound text.
Result<std::unique_ptr<SessionGuard>> lock_desktop_session(SessionLock& lock,
                                                           const SessionLockOptions& options,
                                                           SecretStore& store, Revalidate revalidate);

// The process-wide half. Its poisoned flag is set when a holder's work ended
// by an exception; until a check finds the stored session sound, or a store
// or clear replaces it, every holder re-validates the session first.
class SessionLock {
  public:
    // The one lock of this process; tests make their own.
    static SessionLock& process();

  private:
    friend class SessionGuard;
    friend Result<std::unique_ptr<SessionGuard>> lock_desktop_session(SessionLock&, const SessionLockOptions&,
                                                                      SecretStore&, Revalidate);
    std::timed_mutex m_mutex;
    bool m_poisoned = false; // guarded by m_mutex
};

// Held for the rest of the command that took it. Releasing closes the lock
// file (dropping the advisory lock) and unlocks the mutex, poisoning it first
// when the release happens while an exception unwinds.
class SessionGuard {
  public:
    ~SessionGuard();
    SessionGuard(const SessionGuard&) = delete;
    SessionGuard& operator=(const SessionGuard&) = delete;

    // After a successful store or clear: the stored session is what the page
    // wrote, so later holders need not re-validate it.
    void mark_sound();

  private:
    friend Result<std::unique_ptr<SessionGuard>> lock_desktop_session(SessionLock&, const SessionLockOptions&,
                                                                      SecretStore&, Revalidate);
    SessionGuard(SessionLock& lock, std::unique_lock<std::timed_mutex> held);

    SessionLock& m_lock;
    std::unique_lock<std::timed_mutex> m_held;
    int m_fd = -1;
    int m_uncaught_at_start;
};

} // namespace vt
