#pragma once

#include <cstdint>
#include <string>

namespace vt {

// One forward migration: applied once, in ascending version order. Its script
// may hold several statements; "--> statement-breakpoint" lines split it into
// pieces that run one after the other.
struct Migration {
    std::int64_t version = 0;
    std::string description;
    std::string sql;
};

} // namespace vt
