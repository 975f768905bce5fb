#pragma once

// The nine session commands of the page's sign-in: the stored session (read,
// store, clear and the three conditional writes that make a token refresh
// safe across windows and copies), all under the session lock, and the
// pending browser sign-in, which takes no lock.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "lib/desktop_commands.hpp"
#include "lib/desktop_session.hpp"
#include "lib/session_lock.hpp"
#include "platform/secret_store.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vt {

class DesktopSessionCommands {
  public:
    DesktopSessionCommands(std::unique_ptr<SecretStore> store, SessionLock& lock, SessionLockOptions options);

    Result<Json> get();
    Result<Json> store(const StoredSession& session);
    Result<Json> clear();
    // Marks the stored session with request_id when it still has this access
    // token and no mark; answers the stored session either way (null: none).
    Result<Json> prepare_refresh(const std::string& access_token, const std::string& request_id);
    // Writes next (or deletes the entry for nullopt) only when the stored
    // session still has this refresh token and exactly this mark; otherwise
    // answers the stored session unchanged.
    Result<Json> replace(const std::string& expected_refresh_token,
                         const std::optional<std::string>& expected_request_id,
                         const std::optional<StoredSession>& next);
    // Replaces the cached user of the stored session when it is this account's.
    Result<Json> update_user(const std::string& account_id, const std::string& user_json);

    Result<Json> pending_get();
    Result<Json> pending_store(const PendingAuthorization& pending);
    Result<Json> pending_clear();

  private:
    // The guard is held until the command has answered.
    struct LockedSession {
        std::unique_ptr<SessionGuard> guard;
        std::optional<StoredSession> session;
    };

    Result<std::unique_ptr<SessionGuard>> lock(Revalidate revalidate = Revalidate::Yes);
    Result<LockedSession> lock_and_read();
    Result<std::optional<StoredSession>> read_session();
    Result<void> write_session(const StoredSession& session);

    std::unique_ptr<SecretStore> m_store;
    SessionLock& m_lock;
    SessionLockOptions m_options;
};

// Registers the nine bodies with the dispatcher.
Result<void> register_session_command_bodies(DesktopCommands& commands,
                                             std::shared_ptr<DesktopSessionCommands> session);

} // namespace vt
