#pragma once

// Reading the export save request: the suggested file name and the file
// type, sent by the page as two headers beside the raw file bytes.

#include "common/ipc.hpp"
#include "common/result.hpp"

#include <string>
#include <string_view>

namespace vt {

inline constexpr std::string_view EXPORT_FILENAME_HEADER = "x-vantrel-export-filename";
inline constexpr std::string_view EXPORT_EXTENSION_HEADER = "x-vantrel-export-extension";

struct ExportSaveRequest {
    std::string file_name; // decoded and cleaned, shown in the save dialog
    std::string extension; // on the allow-list, without the dot
};

// Percent-decodes the file-name header into UTF-8 text ("+" stays "+"); a
// bad escape or invalid UTF-8 gives "export_filename_invalid".
Result<std::string> decode_export_header(std::string_view value);

// The decoded name with "/", NUL and other control characters removed, so
// the dialog never suggests a name in another folder or one it cannot show.
std::string clean_export_file_name(std::string_view name);

// Byte for byte against the 23 extensions the dialog knows ("MD" is refused).
bool export_extension_allowed(std::string_view extension);

// The headers and body checks, in order, with their failure strings.
Result<ExportSaveRequest> read_export_save_request(const IpcCall& call);

} // namespace vt
