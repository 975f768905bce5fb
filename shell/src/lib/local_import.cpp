/*
 * Parses the page's JSON into typed records and applies them to the three offline tables. Rows are
 * first inserted under a staging account id; finalizing relabels them with the target account, and
 * aborting deletes them. The state between those calls lives in the database alone, so batches may
 * arrive one after another and finalize compares the row totals with the counts it is given.
 * Parsing reports errors by throwing inside the file and turns them into a Result at its edge,
 * while the database steps return a Result and rely on the surrounding transaction to undo partial
 * work.
 */
#include "lib/local_import.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace vt {

namespace {

constexpr std::string_view staging_prefix = "local-import:";
// The prefix is 13 bytes long, so 14 demands at least one byte after it.
constexpr std::size_t min_staging_bytes = 14;
constexpr std::size_t max_staging_bytes = 128;
// Compared exactly, case and parameters included: "image/PNG" or "image/png; q=1" is refused.
constexpr std::array<std::string_view, 4> stored_image_types = {"image/png", "image/jpeg", "image/gif",
                                                                 "image/webp"};

// Thrown by the field readers and caught in read_record, so a nested reader can give up without
// passing a Result through each level.
struct FieldError {
    std::string text;
};

// Reads the fields of one record given as an object (by key) or as an array
// (by position).
class RecordFields {
  public:
    // Keeps a reference to the record, not a copy, so the JSON must outlive this object. The path
    // is carried along only for error messages.
    RecordFields(const Json& record, std::string path) : m_record(record), m_path(std::move(path)) {
        if (!record.is_object() && !record.is_array())
            throw FieldError{m_path + ": expected a map or a sequence"};
    }

    // Null counts as missing, but an empty string is a value and is accepted.
    std::string text(std::size_t index, std::string_view key) const {
        const Json* value = find(index, key);
        if (!value || value->is_null())
            throw FieldError{name(key) + ": missing"};
        if (!value->is_string())
            throw FieldError{name(key) + ": expected a string"};
        return value->get<std::string>();
    }

    // An absent key, an array too short to reach the index and an explicit null all give nullopt.
    // A value of another type is still an error rather than being treated as absent.
    std::optional<std::string> optional_text(std::size_t index, std::string_view key) const {
        const Json* value = find(index, key);
        if (!value || value->is_null())
            return std::nullopt;
        if (!value->is_string())
            throw FieldError{name(key) + ": expected a string"};
        return value->get<std::string>();
    }

    // A number held as floating point is refused even when it is whole, so 3.0 does not pass for
    // 3.
    std::int64_t integer(std::size_t index, std::string_view key) const {
        const Json* value = find(index, key);
        if (!value || value->is_null())
            throw FieldError{name(key) + ": missing"};
        if (value->is_number_integer())
            return value->get<std::int64_t>();
        throw FieldError{name(key) + ": expected a signed 64-bit integer"};
    }

    // The list itself is required, though it may be empty. The reference returned points into the
    // record and lives as long as it does.
    const Json& list(std::size_t index, std::string_view key) const {
        const Json* value = find(index, key);
        if (!value || !value->is_array())
            throw FieldError{name(key) + ": expected a sequence"};
        return *value;
    }

    // Nested paths add up: path "batch.images[2]" and key "byteSize" give
    // "batch.images[2].byteSize".
    std::string name(std::string_view key) const { return m_path + "." + std::string(key); }

  private:
    // Null means not present; the callers decide whether that is an error. In the array form the
    // key serves only for messages, and in the object form the index is unused.
    const Json* find(std::size_t index, std::string_view key) const {
        if (m_record.is_array())
            return index < m_record.size() ? &m_record[index] : nullptr;
        const auto it = m_record.find(key);
        return it == m_record.end() ? nullptr : &*it;
    }

    const Json& m_record;
    std::string m_path;
};

// The indexes are the array form's wire order and the braces fill the struct in declared order, so
// both must change together. Braces evaluate left to right, which makes the first unreadable field
// the one reported.
LocalImportFolder read_folder(const RecordFields& f) {
    return {f.text(0, "folderId"), f.text(1, "name"), f.optional_text(2, "parentFolderId"),
            f.optional_text(3, "organizerKind")};
}

LocalImportImage read_image(const RecordFields& f) {
    return {f.text(0, "imageId"), f.text(1, "contentType"), f.text(2, "base64Data"), f.integer(3, "byteSize"),
            f.text(4, "createdAt")};
}

// In the array form a document without a folder still needs a null at position 8, or sortOrder and
// createdAt would be read from the wrong places.
LocalImportDocument read_document(const RecordFields& f) {
    return {f.text(0, "docId"),       f.text(1, "title"),       f.text(2, "theme"),
            f.text(3, "content"),     f.text(4, "coverMode"),   f.text(5, "coverRatio"),
            f.text(6, "coverImageSource"), f.text(7, "coverPrompt"), f.optional_text(8, "folderId"),
            f.integer(9, "sortOrder"), f.text(10, "createdAt")};
}

// One unreadable element abandons the whole list, because the reader's throw passes straight
// through. Each element gets its own indexed path, such as "batch.documents[0]".
template <typename T, typename Read>
std::vector<T> read_list(const RecordFields& parent, std::size_t index, std::string_view key, Read read) {
    std::vector<T> items;
    const Json& list = parent.list(index, key);
    items.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        items.push_back(read(RecordFields(list[i], parent.name(key) + "[" + std::to_string(i) + "]")));
    return items;
}

// The edge where FieldError becomes a failed Result; the result type follows from what the reader
// returns. Other exceptions are not caught here.
template <typename Read> auto read_record(const Json& json, std::string path, Read read) -> Result<decltype(read(std::declval<RecordFields&>()))> {
    try {
        RecordFields fields(json, std::move(path));
        return read(fields);
    } catch (const FieldError& error) {
        return fail(error.text);
    }
}

// Keeps an absent value distinct from an empty string by passing JSON null to the statement.
Json nullable(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Runs the statements between BEGIN IMMEDIATE and COMMIT; any failure rolls
// back and is answered with the database's own text.
template <typename Work> Result<void> in_transaction(Database& db, Work work) {
    // When BEGIN fails no transaction was opened, so there is nothing to roll back.
    if (auto begun = db.exec_script("BEGIN IMMEDIATE"); !begun)
        return begun;
    Result<void> outcome = work();
    // A failed COMMIT replaces the outcome and falls into the rollback below, since SQLite can
    // leave the transaction open after one, for example when the database is busy.
    if (outcome)
        outcome = db.exec_script("COMMIT");
    // The rollback's own result is dropped so that the caller sees the error that caused it.
    if (!outcome)
        (void)db.exec_script("ROLLBACK");
    return outcome;
}

// Drops what a successful statement answers and keeps only success or the error text.
Result<void> run(Database& db, std::string_view sql, const Json& values) {
    auto done = db.execute(sql, values);
    if (!done)
        return fail(done.error());
    return {};
}

// A table name cannot be a bound parameter, so it is joined into the SQL and must be one of this
// file's literals. The account is bound.
Result<std::int64_t> count_rows(Database& db, std::string_view table, const std::string& account) {
    auto text = db.select("SELECT COUNT(*) FROM " + std::string(table) + " WHERE account_id = $1",
                          Json::array({account}));
    if (!text)
        return fail(text.error());
    // COUNT without GROUP BY gives one row with one column even when nothing matches, so the first
    // cell exists and is 0 for an unknown account.
    return Json::parse(*text).at("rows").at(0).at(0).get<std::int64_t>();
}

// Stops at the first failure with earlier tables already emptied, so it must run inside
// in_transaction, whose rollback restores them.
Result<void> delete_staging_rows(Database& db, const std::string& account) {
    for (std::string_view table : {"offline_documents", "offline_images", "offline_folders"}) {
        if (auto deleted = run(db, "DELETE FROM " + std::string(table) + " WHERE account_id = $1", Json::array({account}));
            !deleted) {
            return deleted;
        }
    }
    return {};
}

// UNION removes duplicates, so an account with rows in several tables is listed once. One with
// rows in a single table is found too, as after a batch that held nothing but images.
Result<std::vector<std::string>> staging_accounts(Database& db) {
    auto text = db.select("SELECT account_id FROM offline_documents WHERE account_id LIKE 'local-import:%' "
                          "UNION SELECT account_id FROM offline_images WHERE account_id LIKE 'local-import:%' "
                          "UNION SELECT account_id FROM offline_folders WHERE account_id LIKE 'local-import:%'",
                          Json::array());
    if (!text)
        return fail(text.error());
    const Json answer = Json::parse(*text);
    std::vector<std::string> accounts;
    for (const auto& row : answer.at("rows")) {
        auto account = row.at(0).get<std::string>();
        // LIKE ignores ASCII case; only the exact prefix names a staging account.
        if (account.starts_with(staging_prefix))
            accounts.push_back(std::move(account));
    }
    return accounts;
}

} // namespace

// Checks shape and types only; the staging id and the image types are checked in
// import_local_batch.
Result<LocalImportBatch> read_local_import_batch(const Json& json) {
    return read_record(json, "batch", [](const RecordFields& f) {
        LocalImportBatch batch;
        batch.staging_account = f.text(0, "stagingAccount");
        batch.folders = read_list<LocalImportFolder>(f, 1, "folders", read_folder);
        batch.images = read_list<LocalImportImage>(f, 2, "images", read_image);
        batch.documents = read_list<LocalImportDocument>(f, 3, "documents", read_document);
        return batch;
    });
}

Result<LocalImportFinalizeRequest> read_local_import_finalize_request(const Json& json) {
    return read_record(json, "request", [](const RecordFields& f) {
        // The counts come as documents, folders, images, unlike the batch's folders, images,
        // documents. All three are integers, so a mix-up in the array form would not fail here.
        return LocalImportFinalizeRequest{f.text(0, "stagingAccount"), f.text(1, "targetAccount"),
                                          f.integer(2, "documents"), f.integer(3, "folders"), f.integer(4, "images")};
    });
}

// An object without the key, or an empty array, is a valid request and selects the purge of stale
// accounts.
Result<LocalImportAbortRequest> read_local_import_abort_request(const Json& json) {
    return read_record(json, "request",
                       [](const RecordFields& f) { return LocalImportAbortRequest{f.optional_text(0, "stagingAccount")}; });
}

// Looks at the prefix and the length only. An id without a start time passes here, yet
// is_stale_local_import calls it stale at once.
bool is_local_import_staging_id(std::string_view id) {
    return id.starts_with(staging_prefix) && id.size() >= min_staging_bytes && id.size() <= max_staging_bytes;
}

// For "local-import:1000-ab" the rest is "1000-ab", the dash is at 4 and the start is 1000, so the
// id turns stale once now_ms exceeds 86401000.
bool is_stale_local_import(std::string_view staging_id, std::int64_t now_ms) {
    // substr throws when its start lies past the end; the minimum turns an id shorter than the
    // prefix into an empty rest, which then counts as stale.
    const std::string_view rest = staging_id.substr(std::min(staging_id.size(), staging_prefix.size()));
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0)
        return true;
    std::int64_t started = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, started);
    // The whole part before the dash must be a number that fits: "12x-" stops at the x and an
    // overlong number reports an error, and both count as having no start time.
    if (error != std::errc() || end != rest.data() + dash)
        return true;
    // Exactly 24 hours is not yet stale, and a start ahead of the clock gives a negative age,
    // which keeps the rows.
    return now_ms - started > local_import_stale_after_ms;
}

// Adds to whatever the staging account already holds, so a library can be sent in several calls.
// Both checks run before the transaction, so a refused batch never takes the write lock, and one
// unsupported image refuses the whole batch.
Result<void> import_local_batch(Database& db, const LocalImportBatch& batch) {
    if (!is_local_import_staging_id(batch.staging_account))
        return fail("local_import_staging_account_invalid");
    // The page shows stored images as data: URLs of their type; a type
    // outside the four it renders (an SVG can carry script) never enters.
    for (const auto& image : batch.images) {
        if (std::ranges::find(stored_image_types, image.content_type) == stored_image_types.end())
            return fail("image_type_unsupported");
    }
    const Json staging(batch.staging_account);
    return in_transaction(db, [&]() -> Result<void> {
        for (const auto& folder : batch.folders) {
            // The parent id is stored as sent, without looking for that folder in the batch; a
            // parent may therefore come later or in another batch as far as this code is
            // concerned.
            if (auto inserted = run(db,
                                    "INSERT INTO offline_folders (account_id, folder_id, name, parent_folder_id, "
                                    "organizer_kind, sync_state, change_seq) VALUES ($1, $2, $3, $4, $5, 'create', 1)",
                                    Json::array({staging, folder.folder_id, folder.name,
                                                 nullable(folder.parent_folder_id), nullable(folder.organizer_kind)}));
                !inserted) {
                return inserted;
            }
        }
        for (const auto& image : batch.images) {
            if (auto inserted = run(db,
                                    "INSERT INTO offline_images (account_id, image_id, content_type, base64_data, "
                                    "byte_size, object_key, remote_url, created_at, last_error, is_local_origin) "
                                    "VALUES ($1, $2, $3, $4, $5, NULL, NULL, $6, NULL, 1)",
                                    Json::array({staging, image.image_id, image.content_type, image.base64_data,
                                                 image.byte_size, image.created_at}));
                !inserted) {
                return inserted;
            }
        }
        for (const auto& document : batch.documents) {
            // $12 is used twice, so updated_at starts equal to created_at. The values follow the
            // placeholder numbers, not the struct's order: folder_id is sixth here although the
            // struct declares it ninth.
            if (auto inserted = run(
                    db,
                    "INSERT INTO offline_documents (account_id, doc_id, title, theme, content, folder_id, cover_mode, "
                    "cover_ratio, cover_image_source, cover_prompt, sort_order, local_revision, base_revision, "
                    "created_at, updated_at, share_json, sync_state, folder_dirty, order_dirty, change_seq, "
                    "remote_snapshot, last_error) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, 1, 0, $12, "
                    "$12, NULL, 'create', 0, 1, 1, NULL, NULL)",
                    Json::array({staging, document.doc_id, document.title, document.theme, document.content,
                                 nullable(document.folder_id), document.cover_mode, document.cover_ratio,
                                 document.cover_image_source, document.cover_prompt, document.sort_order,
                                 document.created_at}));
                !inserted) {
                return inserted;
            }
        }
        return {};
    });
}

Result<void> finalize_local_import(Database& db, const LocalImportFinalizeRequest& request) {
    const std::string& target = request.target_account;
    // The target must not be empty, "local:v1" or another staging id, as rows moved to the last
    // would remain subject to the stale purge.
    if (!is_local_import_staging_id(request.staging_account) || target.empty() || target == "local:v1" ||
        target.starts_with(staging_prefix)) {
        return fail("local_import_account_invalid");
    }
    // BEGIN IMMEDIATE holds the write lock from the start, so no other connection can add or
    // remove staging rows between the counting and the move.
    return in_transaction(db, [&]() -> Result<void> {
        const std::array<std::pair<std::string_view, std::int64_t>, 3> tables = {{
            {"offline_folders", request.folders},
            {"offline_images", request.images},
            {"offline_documents", request.documents},
        }};
        // The staging rows must be exactly what the page sent: a batch lost
        // on the way must not hand the account a partial library.
        for (const auto& [table, expected] : tables) {
            auto staged = count_rows(db, table, request.staging_account);
            if (!staged)
                return fail(staged.error());
            // Too many rows fail as well as too few. Repeating a finalize that succeeded also ends
            // here unless all its counts were 0, because the staging account is empty by then.
            if (*staged != expected)
                return fail("local_import_incomplete");
        }
        // Starts only after all three counts matched. Just the account changes, so the sync fields
        // written at import go along, and a failure in a later table takes back the earlier moves.
        for (const auto& [table, expected] : tables) {
            if (auto moved = run(db, "UPDATE " + std::string(table) + " SET account_id = $1 WHERE account_id = $2",
                                 Json::array({target, request.staging_account}));
                !moved) {
                return moved;
            }
        }
        return {};
    });
}

// A named staging account is deleted whatever its age, and naming one without rows succeeds.
// Without a name, age decides.
Result<void> abort_local_import(Database& db, const LocalImportAbortRequest& request, std::int64_t now_ms) {
    if (request.staging_account) {
        if (!is_local_import_staging_id(*request.staging_account))
            return fail("local_import_staging_account_invalid");
        return in_transaction(db, [&] { return delete_staging_rows(db, *request.staging_account); });
    }
    // Listing and deleting share one transaction, so a failure on one account also restores those
    // deleted before it.
    return in_transaction(db, [&]() -> Result<void> {
        auto accounts = staging_accounts(db);
        if (!accounts)
            return fail(accounts.error());
        for (const auto& account : *accounts) {
            if (!is_stale_local_import(account, now_ms))
                continue;
            if (auto deleted = delete_staging_rows(db, account); !deleted)
                return deleted;
        }
        return {};
    });
}

} // namespace vt
