/*
 * Carries out the page's sign-in commands on two secret store entries and binds them to their
 * command names. Commands on the session entry keep a guard in a local until they return, so no
 * other window or copy can write between a comparison and the write that follows it. Store and
 * clear overwrite without looking, while the conditional writes read first and leave a session
 * that doesn't match alone. JSON null stands for no value as well as for plain success.
 */
#include "lib/session_commands.hpp"

#include <utility>

namespace vt {

namespace {

template <typename T> Json answer(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

DesktopSessionCommands::DesktopSessionCommands(std::unique_ptr<SecretStore> store, SessionLock& lock,
                                               SessionLockOptions options)
    : m_store(std::move(store)), m_lock(lock), m_options(std::move(options)) {}

Result<std::unique_ptr<SessionGuard>> DesktopSessionCommands::lock(Revalidate revalidate) {
    return lock_desktop_session(m_lock, m_options, *m_store, revalidate);
}

// No entry is a success holding nullopt, while text that doesn't parse is a failure, so a damaged
// session is never mistaken for being signed out.
Result<std::optional<StoredSession>> DesktopSessionCommands::read_session() {
    auto text = m_store->get(session_entry);
    if (!text)
        return fail(text.error());
    if (!*text)
        return std::optional<StoredSession>{};
    auto session = parse_stored_session(**text);
    if (!session)
        return fail(session.error());
    return std::optional<StoredSession>{std::move(*session)};
}

// Takes no lock itself: the caller must already hold the guard, or this write could land between
// another command's read and write.
Result<void> DesktopSessionCommands::write_session(const StoredSession& session) {
    return m_store->set(session_entry, stored_text(session));
}

// Hands the guard out together with the session, so the lock outlasts this call and covers the
// caller's write. If the read fails, the guard ends here and the lock is free again.
Result<DesktopSessionCommands::LockedSession> DesktopSessionCommands::lock_and_read() {
    auto guard = lock();
    if (!guard)
        return fail(guard.error());
    auto session = read_session();
    if (!session)
        return fail(session.error());
    return LockedSession{std::move(*guard), std::move(*session)};
}

Result<Json> DesktopSessionCommands::get() {
    auto locked = lock_and_read();
    if (!locked)
        return fail(locked.error());
    return answer(locked->session);
}

Result<Json> DesktopSessionCommands::store(const StoredSession& session) {
    auto guard = lock(Revalidate::No);
    if (!guard)
        return fail(guard.error());
    // A failed write returns before mark_sound, because the doubtful session may still be there
    // and later readers must go on checking it.
    if (auto written = write_session(session); !written)
        return fail(written.error());
    (*guard)->mark_sound();
    return Json(nullptr);
}

Result<Json> DesktopSessionCommands::clear() {
    auto guard = lock(Revalidate::No);
    if (!guard)
        return fail(guard.error());
    if (auto removed = m_store->remove(session_entry); !removed)
        return fail(removed.error());
    (*guard)->mark_sound();
    return Json(nullptr);
}

// Lets windows that refresh from the same access token agree on one request id. Say the stored
// session has token A and no mark: a call with A and r1 writes r1, and a later call with A and r2
// finds the mark and gets the session still carrying r1. A caller with an outdated token gets the
// current session and nothing is written.
Result<Json> DesktopSessionCommands::prepare_refresh(const std::string& access_token,
                                                     const std::string& request_id) {
    auto locked = lock_and_read();
    if (!locked)
        return fail(locked.error());
    if (!locked->session)
        return Json(nullptr);
    StoredSession& session = *locked->session;
    if (session.access_token == access_token && !session.refresh_request_id) {
        session.refresh_request_id = request_id;
        if (auto written = write_session(session); !written)
            return fail(written.error());
    }
    return Json(session);
}

// A compare-and-swap on refresh token and mark. If the session holds R1 and r1, a call expecting
// both writes next; if next carries R2, a repeat of that call no longer matches and gets the R2
// session back instead of overwriting it.
Result<Json> DesktopSessionCommands::replace(const std::string& expected_refresh_token,
                                             const std::optional<std::string>& expected_request_id,
                                             const std::optional<StoredSession>& next) {
    auto locked = lock_and_read();
    if (!locked)
        return fail(locked.error());
    // With no entry left, next is not written, so a refresh that finishes after a clear can't
    // bring the session back.
    if (!locked->session)
        return Json(nullptr);
    const StoredSession& session = *locked->session;
    // Optionals are compared whole, so an expected nullopt matches only a session without a mark.
    const bool matches =
        session.refresh_token == expected_refresh_token && session.refresh_request_id == expected_request_id;
    if (!matches)
        return Json(session);
    auto written = next ? write_session(*next) : m_store->remove(session_entry);
    if (!written)
        return fail(written.error());
    return answer(next);
}

// Changes the session just read under the lock, so tokens and a mark written by others are kept.
// The answer is null whether or not the account matched, so the caller can't tell that an update
// was skipped.
Result<Json> DesktopSessionCommands::update_user(const std::string& account_id,
                                                 const std::string& user_json) {
    auto locked = lock_and_read();
    if (!locked)
        return fail(locked.error());
    if (!locked->session || locked->session->account_id != account_id)
        return Json(nullptr);
    StoredSession& session = *locked->session;
    session.user_json = user_json;
    if (auto written = write_session(session); !written)
        return fail(written.error());
    return Json(nullptr);
}

Result<Json> DesktopSessionCommands::pending_get() {
    auto text = m_store->get(pending_auth_entry);
    if (!text)
        return fail(text.error());
    if (!*text)
        return Json(nullptr);
    auto pending = parse_pending_authorization(**text);
    if (!pending)
        return fail(pending.error());
    return Json(*pending);
}

Result<Json> DesktopSessionCommands::pending_store(const PendingAuthorization& pending) {
    if (auto written = m_store->set(pending_auth_entry, stored_text(pending)); !written)
        return fail(written.error());
    return Json(nullptr);
}

Result<Json> DesktopSessionCommands::pending_clear() {
    if (auto removed = m_store->remove(pending_auth_entry); !removed)
        return fail(removed.error());
    return Json(nullptr);
}

Result<void> register_session_command_bodies(DesktopCommands& commands,
                                             std::shared_ptr<DesktopSessionCommands> session) {
    using Body = std::function<Result<Json>(DesktopSessionCommands&, const CommandArgs&)>;
    const std::pair<std::string_view, Body> bodies[] = {
        {"desktop_session_get", [](auto& s, const CommandArgs&) { return s.get(); }},
        {"desktop_session_store",
         [](auto& s, const CommandArgs& args) -> Result<Json> {
             auto record = args.record<StoredSession>("session");
             if (!record)
                 return fail(record.error());
             return s.store(**record);
         }},
        {"desktop_session_clear", [](auto& s, const CommandArgs&) { return s.clear(); }},
        {"desktop_session_prepare_refresh",
         [](auto& s, const CommandArgs& args) {
             return s.prepare_refresh(*args.string("accessToken"), *args.string("requestId"));
         }},
        {"desktop_session_replace",
         [](auto& s, const CommandArgs& args) -> Result<Json> {
             // If record yields no session, the nullopt is passed on and makes replace delete the
             // entry.
             auto next = args.record<StoredSession>("session");
             if (!next)
                 return fail(next.error());
             // The request id is passed on without unwrapping, so a missing one asks for a session
             // without a mark.
             return s.replace(*args.string("expectedRefreshToken"), args.string("expectedRequestId"), *next);
         }},
        {"desktop_session_update_user",
         [](auto& s, const CommandArgs& args) {
             return s.update_user(*args.string("accountId"), *args.string("userJson"));
         }},
        {"desktop_pending_auth_get", [](auto& s, const CommandArgs&) { return s.pending_get(); }},
        {"desktop_pending_auth_store",
         [](auto& s, const CommandArgs& args) -> Result<Json> {
             auto record = args.record<PendingAuthorization>("pending");
             if (!record)
                 return fail(record.error());
             return s.pending_store(**record);
         }},
        {"desktop_pending_auth_clear", [](auto& s, const CommandArgs&) { return s.pending_clear(); }},
    };
    for (const auto& [name, body] : bodies) {
        // The table ends with this function, so the registered lambda copies its body and shares
        // ownership of the session object.
        auto registered =
            commands.register_body(name, [session, body](const CommandArgs& args, const CommandContext&) {
                return body(*session, args);
            });
        if (!registered)
            return registered;
    }
    return {};
}

} // namespace vt
