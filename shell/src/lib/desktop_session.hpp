#pragma once

// The two records the shell keeps for the page's sign-in: the stored session
// (tokens and the cached user) and the half-finished browser sign-in. Both
// live in the secret store as compact JSON text; key order is part of the
// stored format.

#include "common/ipc.hpp"
#include "common/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

inline constexpr std::string_view session_entry = "session";
inline constexpr std::string_view pending_auth_entry = "pending-auth";

struct StoredSession {
    std::string access_token;
    std::string refresh_token;
    std::string account_id;
    std::string user_json;
    // The token refresh in flight for this session, if one is marked.
    std::optional<std::string> refresh_request_id;

    bool operator==(const StoredSession&) const = default;
};

struct PendingAuthorization {
    std::string state;
    std::string code_verifier;
    std::int64_t created_at = 0;

    bool operator==(const PendingAuthorization&) const = default;
};

// Read from the page's arguments or stored text: members with other keys are
// ignored; a missing key or a mistyped value throws nlohmann's error.
void from_json(const Json& json, StoredSession& session);
void from_json(const Json& json, PendingAuthorization& pending);
// Keys in the stored order; refreshRequestId only when marked.
void to_json(Json& json, const StoredSession& session);
void to_json(Json& json, const PendingAuthorization& pending);

// Compact text in the stored key order.
std::string stored_text(const StoredSession& session);
std::string stored_text(const PendingAuthorization& pending);

// Fails with the JSON reader's message for text that is not one such record.
Result<StoredSession> parse_stored_session(std::string_view text);
Result<PendingAuthorization> parse_pending_authorization(std::string_view text);

// What the shell checks after a holder of the session lock failed part-way:
// both tokens carry their prefix, and the cached user belongs to the account.
bool is_valid_session(const StoredSession& session);

} // namespace vt
