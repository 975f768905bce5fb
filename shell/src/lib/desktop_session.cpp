/*
 * Converts the stored session and the pending sign-in between structs and JSON. One template per
 * record lists its keys and serves both plain JSON values and the ordered text for storage, so the
 * two cannot drift apart. Parsing checks only syntax, keys and types; whether a session makes
 * sense is left to is_valid_session, which callers must ask separately.
 */
#include "lib/desktop_session.hpp"

#include "desktop_tokens.hpp"

namespace vt {

namespace {

using OrderedJson = nlohmann::ordered_json;

// The order of this list matters for ordered_json, which keeps insertion order; plain Json sorts
// its keys and would put "accountId" before "refreshToken". Moving a line therefore changes the
// stored text.
template <typename J> J session_object(const StoredSession& session) {
    J json = {
        {"accessToken", session.access_token},
        {"refreshToken", session.refresh_token},
        {"accountId", session.account_id},
        {"userJson", session.user_json},
    };
    // Left out when unset, not written as null.
    if (session.refresh_request_id)
        json["refreshRequestId"] = *session.refresh_request_id;
    return json;
}

template <typename J> J pending_object(const PendingAuthorization& pending) {
    return J{
        {"state", pending.state}, {"codeVerifier", pending.code_verifier}, {"createdAt", pending.created_at}};
}

template <typename T> Result<T> parse_record(std::string_view text) {
    try {
        // get<T>() ends up in the from_json overloads below. Syntax errors, missing keys and wrong
        // types all derive from Json::exception, so one handler covers them.
        return Json::parse(text).get<T>();
    } catch (const Json::exception& error) {
        return fail(error.what());
    }
}

} // namespace

void from_json(const Json& json, StoredSession& session) {
    session.access_token = json.at("accessToken").get<std::string>();
    session.refresh_token = json.at("refreshToken").get<std::string>();
    session.account_id = json.at("accountId").get<std::string>();
    session.user_json = json.at("userJson").get<std::string>();
    // Cleared first, so a reused struct does not keep an old mark. An absent key and a null both
    // mean no mark; any other value that is not a string throws.
    session.refresh_request_id.reset();
    if (const auto mark = json.find("refreshRequestId"); mark != json.end() && !mark->is_null())
        session.refresh_request_id = mark->get<std::string>();
}

void from_json(const Json& json, PendingAuthorization& pending) {
    pending.state = json.at("state").get<std::string>();
    pending.code_verifier = json.at("codeVerifier").get<std::string>();
    pending.created_at = json.at("createdAt").get<std::int64_t>();
}

void to_json(Json& json, const StoredSession& session) {
    json = session_object<Json>(session);
}

void to_json(Json& json, const PendingAuthorization& pending) {
    json = pending_object<Json>(pending);
}

std::string stored_text(const StoredSession& session) {
    return session_object<OrderedJson>(session).dump();
}

std::string stored_text(const PendingAuthorization& pending) {
    return pending_object<OrderedJson>(pending).dump();
}

Result<StoredSession> parse_stored_session(std::string_view text) {
    return parse_record<StoredSession>(text);
}

Result<PendingAuthorization> parse_pending_authorization(std::string_view text) {
    return parse_record<PendingAuthorization>(text);
}

bool is_valid_session(const StoredSession& session) {
    if (!session.access_token.starts_with(desktop_tokens::access_token_prefix) ||
        !session.refresh_token.starts_with(desktop_tokens::refresh_token_prefix) ||
        session.account_id.empty())
        return false;
    // The false turns exceptions off: broken text gives a discarded value, which makes the session
    // invalid instead of throwing out of this check.
    const Json user = Json::parse(session.user_json, nullptr, false);
    if (user.is_discarded() || !user.is_object())
        return false;
    const auto id = user.find("authUserId");
    // The type is tested before get(), which would throw on a mismatch. For account "7", a user
    // with "authUserId":"7" passes and one with the number 7 does not.
    return id != user.end() && id->is_string() && id->get<std::string>() == session.account_id;
}

} // namespace vt
