#pragma once

// Printing a web view straight into a PDF file, with no print dialog.

#include "common/result.hpp"

#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace vt {

// Starts the print job on the main thread and returns at once; done gets the
// job's "finished" (success) or "failed" (its message) later. Failure strings
// before the start: "pdf_path_invalid_unicode", "pdf_export_window_missing".
Result<void> export_platform_pdf(WebKitWebView* web_view, const std::string& path,
                                 std::function<void(Result<void>)> done);

} // namespace vt
