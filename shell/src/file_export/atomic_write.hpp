#pragma once

// Saving an export to the path the user chose: the path is checked, then the
// bytes are written by the shell's atomic file write (common/atomic_file.hpp)
// in the target's folder. The PDF export prints into a temporary file of the
// same kind and puts it in place once the print has finished.

#include "common/atomic_file.hpp"
#include "common/result.hpp"
#include "common/unique_fd.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace vt {

// A temporary file created new beside the target, open for writing.
struct ExportTempFile {
    std::string path;
    UniqueFd fd;
};

// Tries attempts 0 to 99; all taken: "export_temp_path_busy". The target
// path must already be checked (absolute, with an existing parent).
Result<ExportTempFile> create_export_temp_file(const std::string& target, FilePrivacy privacy);

// The checks of an export's target path, with the failure strings below.
Result<void> check_export_target(const std::string& path);

// Checks the target path, writes, flushes and replaces. Failure strings:
// "export_output_too_large", "export_path_must_be_absolute",
// "export_parent_directory_missing", "export_path_invalid",
// "export_temp_path_busy", or the system error's text.
Result<void> save_export_path_with_privacy(const std::string& path, std::span<const std::uint8_t> bytes,
                                           FilePrivacy privacy);

// Renames the temporary file over the target (both in one folder) in one
// step, then flushes the folder so the new name survives a crash. A failed
// rename removes the temporary file.
Result<void> replace_file(const std::string& temporary, const std::string& target);

} // namespace vt
