#pragma once

#include "common/result.hpp"
#include "framework/plugins/sql/database.hpp"
#include "framework/plugins/sql/migration.hpp"

#include <span>

namespace vt {

// Applies, in version order, each migration the database has not recorded in
// "_vantrel_migrations". Each one runs with its bookkeeping row inside one
// BEGIN IMMEDIATE transaction that first re-reads the recorded versions, so
// two processes starting on the same new file cannot both apply it.
Result<void> apply_migrations(Database& database, std::span<const Migration> migrations);

} // namespace vt
