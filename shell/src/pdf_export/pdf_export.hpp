#pragma once

// Printing the calling window's page into a PDF file the user chose. The
// print goes to a temporary file beside the target; only a complete file
// replaces the target, so a failed or abandoned print leaves the old file as
// it was and no stray file behind.

#include "common/ipc.hpp"
#include "common/result.hpp"
#include "framework/plugins/dialog/save_path_record.hpp"
#include "pdf_export/pdf_file.hpp"

#include <functional>
#include <string>

namespace vt {

// Starts printing the window's page into output_path; runs on the main
// thread. done is called once, later, when the print job finished or failed;
// a start failure is returned instead and done is never called.
using PdfPrinter =
    std::function<Result<void>(const std::string& output_path, std::function<void(Result<void>)> done)>;

struct PdfExportServices {
    Runtime& runtime;
    SavePathRecord& saved_paths;
    PdfPrinter printer;
    PdfClock& clock;
    std::chrono::milliseconds timeout = PDF_EXPORT_TIMEOUT;
};

// The body of desktop_export_pdf, on a worker thread. Accepts only the path
// the window's last save dialog answered, or that path plus ".pdf"; anything
// else fails "pdf_path_not_chosen" without printing or deleting anything.
Result<Json> export_pdf(const std::string& window, const std::string& path, const PdfExportServices& services);

} // namespace vt
