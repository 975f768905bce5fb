#pragma once

// The offline database's migrations, compiled in from shell/migrations/ at
// build time (the page's tests read the same files).

#include "framework/plugins/sql/migration.hpp"

#include <string_view>
#include <vector>

namespace vt {

inline constexpr std::string_view offline_database_url = "sqlite:vantrel-offline.db";

const std::vector<Migration>& offline_migrations();

} // namespace vt
