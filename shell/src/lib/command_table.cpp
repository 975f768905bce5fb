/*
 * Holds the shell's commands as constant data: a name, a run mode and the payload keys each one
 * declares. The key lists are separate named arrays because a table row stores just a span over
 * them, and those arrays and the table last for the whole program. Lookup scans the table by name
 * and hands out a pointer into it, which callers may keep.
 */
#include "lib/command_table.hpp"

#include <algorithm>

namespace vt {

namespace {

using enum ArgKind;
using enum CommandMode;

// An entry that gives no presence is Required, the default in ArgSpec. The order of entries
// matters for errors, since decoding reports the first key that fails.
constexpr ArgSpec session_store_args[] = {{"session", Record}};
constexpr ArgSpec prepare_refresh_args[] = {{"accessToken", String}, {"requestId", String}};
// The two optional keys may be left out or sent as null, and decoding treats both the same way.
constexpr ArgSpec session_replace_args[] = {
    {"expectedRefreshToken", String},
    {"expectedRequestId", String, Presence::Optional},
    {"session", Record, Presence::Optional},
};
constexpr ArgSpec update_user_args[] = {{"accountId", String}, {"userJson", String}};
constexpr ArgSpec pending_store_args[] = {{"pending", Record}};
constexpr ArgSpec import_batch_args[] = {{"batch", Record}};
constexpr ArgSpec import_request_args[] = {{"request", Record}};
constexpr ArgSpec local_mode_key_args[] = {{"request", Record}};
constexpr ArgSpec export_pdf_args[] = {{"path", String}};
constexpr ArgSpec export_stream_args[] = {{"streamId", String}};
constexpr ArgSpec restore_args[] = {{"files", RecordList}, {"locale", String, Presence::Optional}};
// Unlike restore_args, the locale is required here, so a call without it fails in decoding.
constexpr ArgSpec restore_to_home_args[] = {{"files", RecordList}, {"locale", String}};
constexpr ArgSpec menu_locale_args[] = {{"locale", String}};
constexpr ArgSpec menu_enabled_args[] = {{"enabledActions", StringList}};

// An empty key list means decoding checks nothing, so those commands accept any payload shape, raw
// bytes included. A command that takes keys must list them here, because CommandArgs returns
// nothing for an undeclared key.
constexpr CommandSpec table[] = {
    {"desktop_local_proxy_port", Async, {}},
    {"desktop_session_get", Sync, {}},
    {"desktop_session_store", Sync, session_store_args},
    {"desktop_session_clear", Sync, {}},
    {"desktop_session_prepare_refresh", Sync, prepare_refresh_args},
    {"desktop_session_replace", Sync, session_replace_args},
    {"desktop_session_update_user", Sync, update_user_args},
    {"desktop_pending_auth_get", Sync, {}},
    {"desktop_pending_auth_store", Sync, pending_store_args},
    {"desktop_pending_auth_clear", Sync, {}},
    {"desktop_import_local_mode", Async, import_batch_args},
    {"desktop_finalize_local_mode_import", Async, import_request_args},
    {"desktop_abort_local_mode_import", Async, import_request_args},
    {"desktop_derive_local_mode_key", Async, local_mode_key_args},
    {"desktop_export_pdf", Async, export_pdf_args},
    {"desktop_save_export", Async, {}},
    {"desktop_pick_config_files", Async, {}},
    {"desktop_scan_config_files", Async, {}},
    {"desktop_scan_agent_workspace_files", Async, {}},
    {"desktop_restore_config_files", Async, restore_args},
    {"desktop_restore_config_files_to_home", Async, restore_to_home_args},
    {"desktop_set_menu_locale", Sync, menu_locale_args},
    {"desktop_set_menu_enabled", Sync, menu_enabled_args},
    {"desktop_export_stream_begin", Async, {}},
    {"desktop_export_stream_append", Async, {}},
    {"desktop_export_stream_commit", Async, export_stream_args},
    {"desktop_export_stream_abort", Async, export_stream_args},
};

} // namespace

std::span<const CommandSpec> desktop_command_table() {
    return table;
}

const CommandSpec* find_desktop_command(std::string_view name) {
    // Compares the name member of the rows one after another, so row order does not affect the
    // result as long as names are unique.
    const auto it = std::ranges::find(table, name, &CommandSpec::name);
    return it == std::end(table) ? nullptr : &*it;
}

} // namespace vt
