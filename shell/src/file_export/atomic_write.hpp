#pragma once

// The shell's atomic file write: the bytes go to a new temporary file beside
// the target, reach the disk, and only then replace the target in one rename.
// A failure leaves the old target as it was and removes the temporary file.
// Used by the export save and by the configuration restore.

#include "common/atomic_file.hpp"
#include "common/result.hpp"
#include "common/unique_fd.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vt {

inline constexpr std::size_t MAX_EXPORT_BYTES = std::size_t{512} * 1024 * 1024;
inline constexpr int EXPORT_TEMP_ATTEMPTS = 100;

// FilePrivacy (common/atomic_file.hpp): Shared is 0666 less the umask,
// Private 0600.

// TARGET.vantrel-export-PID-ATTEMPT.tmp; when that would be longer than a
// file name may be, the target's part is shortened (at a UTF-8 boundary) and
// the process id and attempt stay whole.
std::string export_temp_name(std::string_view target_name, pid_t pid, int attempt);

// A temporary file created new beside the target, open for writing.
struct ExportTempFile {
    std::string path;
    UniqueFd fd;
};

// Tries attempts 0 to 99; all taken: "export_temp_path_busy". The target
// path must already be checked (absolute, with an existing parent).
Result<ExportTempFile> create_export_temp_file(const std::string& target, FilePrivacy privacy);

// Checks the target path, writes, flushes and replaces. Failure strings:
// "export_output_too_large", "export_path_must_be_absolute",
// "export_parent_directory_missing", "export_path_invalid",
// "export_temp_path_busy", or the system error's text.
Result<void> save_export_path_with_privacy(const std::string& path, std::span<const std::uint8_t> bytes,
                                           FilePrivacy privacy);

// Renames the temporary file over the target in one step, then flushes the
// folder so the new name survives a crash. A failed rename removes the
// temporary file.
Result<void> replace_file(const std::string& temporary, const std::string& target);

} // namespace vt
