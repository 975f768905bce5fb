#pragma once

// Copying the local library into an account: the page sends the decrypted
// rows in small batches under a staging account, then moves them to the
// signed-in account in one step, or removes them. Each operation is one
// BEGIN IMMEDIATE transaction on the given connection: it commits entirely
// or leaves nothing.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "framework/plugins/sql/database.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

struct LocalImportFolder {
    std::string folder_id;
    std::string name;
    std::optional<std::string> parent_folder_id;
    std::optional<std::string> organizer_kind;
};

struct LocalImportImage {
    std::string image_id;
    std::string content_type;
    std::string base64_data;
    std::int64_t byte_size = 0;
    std::string created_at;
};

struct LocalImportDocument {
    std::string doc_id;
    std::string title;
    std::string theme;
    std::string content;
    std::string cover_mode;
    std::string cover_ratio;
    std::string cover_image_source;
    std::string cover_prompt;
    std::optional<std::string> folder_id;
    std::int64_t sort_order = 0;
    std::string created_at;
};

struct LocalImportBatch {
    std::string staging_account;
    std::vector<LocalImportFolder> folders;
    std::vector<LocalImportImage> images;
    std::vector<LocalImportDocument> documents;
};

// The counts are what the page sent; finalize moves nothing unless the
// staging account holds exactly these.
struct LocalImportFinalizeRequest {
    std::string staging_account;
    std::string target_account;
    std::int64_t documents = 0;
    std::int64_t folders = 0;
    std::int64_t images = 0;
};

struct LocalImportAbortRequest {
    std::optional<std::string> staging_account;
};

// Each record is a JSON object with the camelCase keys or an array of its
// fields in declared order; unlisted keys and trailing elements are ignored.
// Failures name the field that cannot be read.
Result<LocalImportBatch> read_local_import_batch(const Json& json);
Result<LocalImportFinalizeRequest> read_local_import_finalize_request(const Json& json);
Result<LocalImportAbortRequest> read_local_import_abort_request(const Json& json);

// "local-import:" and 14 to 128 bytes in all.
bool is_local_import_staging_id(std::string_view id);

// A staging account left behind is purged only when it is older than this or
// carries no start time ("local-import:" + milliseconds + "-" + UUID), so a
// purge never removes an import that another window is running.
inline constexpr std::int64_t local_import_stale_after_ms = 24LL * 60 * 60 * 1000;
bool is_stale_local_import(std::string_view staging_id, std::int64_t now_ms);

Result<void> import_local_batch(Database& db, const LocalImportBatch& batch);
Result<void> finalize_local_import(Database& db, const LocalImportFinalizeRequest& request);
// Without a staging account: every stale staging account.
Result<void> abort_local_import(Database& db, const LocalImportAbortRequest& request, std::int64_t now_ms);

} // namespace vt
