/*
 * Decides which paths a PDF may be printed to, and polls a printed file until it is whole.
 * inspect_pdf_file opens the file afresh on each call and sorts it into complete, unfinished or
 * failed. wait_for_pdf_file repeats that on the clock it is given and keeps nothing between
 * rounds, so a file created or replaced during the wait is still noticed.
 */
#include "pdf_export/pdf_file.hpp"

#include "common/text.hpp"
#include "common/unique_fd.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view PDF_HEADER = "%PDF-";
constexpr std::string_view PDF_END = "%%EOF";
constexpr std::size_t TAIL_BYTES = 2048;

std::string system_error_text() {
    return std::strerror(errno);
}

// pread until `size` bytes arrived; short reads and interruptions are retried.
bool read_at(int fd, char* buffer, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, buffer, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before `size` bytes came. pread sets no errno for that, so EIO
        // gives system_error_text something to report.
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

class SystemPdfClock final : public PdfClock {
  public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

Result<std::string> validated_pdf_path(const std::string& path) {
    const fs::path target(path);
    if (!target.is_absolute())
        return fail("pdf_path_must_be_absolute");
    // "Report.PDF" passes. A file named just ".pdf" fails, because std::filesystem sees a name
    // without an extension there.
    if (lower_ascii(target.extension().string()) != ".pdf")
        return fail("pdf_path_must_end_with_pdf");
    std::error_code error;
    if (!fs::is_directory(target.parent_path(), error))
        return fail("pdf_parent_directory_missing");
    return path;
}

Result<bool> inspect_pdf_file(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file is one the print job has not created yet, so the wait goes on; other open
        // errors end it.
        if (errno == ENOENT)
            return false;
        return fail(system_error_text());
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return fail(system_error_text());
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > MAX_PDF_BYTES)
        return fail("pdf_output_too_large");
    // Too short for the header still counts as unfinished. From five bytes on, a wrong header is a
    // failure and is not retried.
    if (size < PDF_HEADER.size())
        return false;
    char header[5];
    if (!read_at(fd.get(), header, sizeof header, 0))
        return fail(system_error_text());
    if (std::string_view(header, sizeof header) != PDF_HEADER)
        return fail("pdf_output_invalid");
    // A 5,000-byte file is read from offset 2,952; a 300-byte file is read whole from offset 0.
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uintmax_t>(size, TAIL_BYTES));
    std::string tail(tail_size, '\0');
    if (!read_at(fd.get(), tail.data(), tail_size, static_cast<off_t>(size - tail_size)))
        return fail(system_error_text());
    return tail.find(PDF_END) != std::string::npos;
}

PdfClock& system_pdf_clock() {
    static SystemPdfClock clock;
    return clock;
}

Result<void> wait_for_pdf_file(const std::string& path, PdfClock& clock,
                               std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto complete = inspect_pdf_file(path);
        if (!complete)
            return fail(complete.error());
        if (*complete)
            return {};
        // Tested after the inspection, so a file completed during the last sleep still succeeds.
        if (clock.now() >= deadline)
            return fail("pdf_export_timed_out");
        clock.sleep_for(PDF_WAIT_STEP);
    }
}

} // namespace vt
