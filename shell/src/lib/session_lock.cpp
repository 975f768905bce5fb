/*
 * Admits one holder at a time to the stored session, first within the process by a timed mutex,
 * then across processes by flock on a file. The guard is created as soon as the mutex is held, so
 * a later failure releases whatever was taken so far. The poisoned flag is touched only while the
 * mutex is held and carries the news of a holder's exception to the next one.
 */
#include "lib/session_lock.hpp"

#include "common/posix_io.hpp"
#include "common/unique_fd.hpp"
#include "lib/desktop_session.hpp"

#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace vt {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto lock_poll_interval = std::chrono::milliseconds(10);

std::string wait_bound_text(const SessionLockOptions& options) {
    return "the saved sign-in is in use by another window or copy of Vantrel (waited " +
           std::to_string(options.wait_bound.count()) + " ms); try again";
}

// Owner-only: the directory holds the lock next to the page's website data.
Result<void> create_private_directory(const std::filesystem::path& dir) {
    std::error_code error;
    if (std::filesystem::exists(dir, error))
        return {};
    if (!dir.parent_path().empty())
        std::filesystem::create_directories(dir.parent_path(), error);
    if (error)
        return fail("cannot create " + dir.parent_path().string() + ": " + error.message());
    // Only this last directory needs mode 0700, which mkdir sets at creation. EEXIST counts as
    // success because another copy may create it after the check above.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(errno_text("cannot create " + dir.string()));
    return {};
}

// flock has no timed form; polling keeps the wait bounded.
Result<void> lock_file_until(int fd, Clock::time_point deadline, const SessionLockOptions& options) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return {};
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return fail(errno_text("cannot lock " + (options.data_dir / session_lock_file).string()));
        // Tested after a try, so a free file lock is taken even when the mutex used up the whole
        // wait.
        if (Clock::now() >= deadline)
            return fail(wait_bound_text(options));
        std::this_thread::sleep_for(lock_poll_interval);
    }
}

// Only after a poisoned release: is the stored session still one that a
// holder could have written whole?
Result<void> revalidate(SecretStore& store) {
    auto text = store.get(session_entry);
    if (!text)
        return fail(text.error());
    // No entry is sound: there is nothing that could be half written.
    if (!*text)
        return {};
    auto session = parse_stored_session(**text);
    if (!session)
        return fail(session.error());
    if (!is_valid_session(*session))
        return fail("session_invalid");
    return {};
}

} // namespace

SessionLock& SessionLock::process() {
    static SessionLock lock;
    return lock;
}

SessionGuard::SessionGuard(SessionLock& lock, std::unique_lock<std::timed_mutex> held)
    : m_lock(lock), m_held(std::move(held)), m_uncaught_at_start(std::uncaught_exceptions()) {}

SessionGuard::~SessionGuard() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Compares counts because a guard made while an exception already unwinds starts at 1; if its
    // own work ends normally it finds 1 again and doesn't poison. The mutex is still held here, as
    // m_held is destroyed only after this body.
    if (std::uncaught_exceptions() > m_uncaught_at_start)
        m_lock.m_poisoned = true;
}

void SessionGuard::mark_sound() {
    m_lock.m_poisoned = false;
}

Result<std::unique_ptr<SessionGuard>> lock_desktop_session(SessionLock& lock,
                                                           const SessionLockOptions& options,
                                                           SecretStore& store, Revalidate revalidation) {
    // One deadline serves both waits: with a bound of 5000 ms, a mutex that took 4000 leaves 1000
    // for the file.
    const auto deadline = Clock::now() + options.wait_bound;
    std::unique_lock held(lock.m_mutex, std::defer_lock);
    if (!held.try_lock_until(deadline))
        return fail(wait_bound_text(options));
    std::unique_ptr<SessionGuard> guard(new SessionGuard(lock, std::move(held)));

    if (auto created = create_private_directory(options.data_dir); !created)
        return fail(created.error());
    const auto path = options.data_dir / session_lock_file;
    // Close-on-exec: a restarted program must never inherit the lock.
    guard->m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (guard->m_fd < 0)
        return fail(errno_text("cannot open " + path.string()));
    if (auto locked = lock_file_until(guard->m_fd, deadline, options); !locked)
        return fail(locked.error());

    // With No the flag stays set until the caller marks the session sound. A failed check leaves
    // it set too, so the next holder checks again.
    if (lock.m_poisoned && revalidation == Revalidate::Yes) {
        if (auto sound = revalidate(store); !sound)
            return fail(sound.error());
        guard->mark_sound();
    }
    return guard;
}

} // namespace vt
