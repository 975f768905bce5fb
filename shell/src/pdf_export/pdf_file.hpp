#pragma once

// Checks around printing to a PDF file: which paths may be printed to, and
// whether the printed file is complete.

#include "common/result.hpp"

#include <chrono>
#include <cstdint>
#include <string>

namespace vt {

inline constexpr std::uintmax_t MAX_PDF_BYTES = std::uintmax_t{512} * 1024 * 1024;
inline constexpr std::chrono::milliseconds PDF_WAIT_STEP{100};
inline constexpr std::chrono::seconds PDF_EXPORT_TIMEOUT{30};

// Absolute, ending in ".pdf" in any letter case, in an existing folder.
Result<std::string> validated_pdf_path(const std::string& path);

// true: complete ("%PDF-" at the start, "%%EOF" in the last 2,048 bytes);
// false: not there or not finished yet; a failure string otherwise.
Result<bool> inspect_pdf_file(const std::string& path);

// Time as the wait sees it; tests move it by hand.
class PdfClock {
  public:
    virtual ~PdfClock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

PdfClock& system_pdf_clock();

// Repeats inspect_pdf_file every 100 ms until the file is complete, the test
// fails, or the deadline passes ("pdf_export_timed_out").
Result<void> wait_for_pdf_file(const std::string& path, PdfClock& clock,
                               std::chrono::steady_clock::time_point deadline);

} // namespace vt
