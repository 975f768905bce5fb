/*
 * Swaps the installed program for a downloaded release once that release has passed its checks.
 * Key and signature are decoded first, then the signature is verified over the bytes, then the
 * trusted comment which that returns is held against the offer. Each step returns its error at
 * once, so replace_program runs only on bytes that passed all of them.
 */
#include "lib/updater_install.hpp"

#include "common/posix_io.hpp"
#include "framework/plugins/support/base64.hpp"
#include "lib/updater_signature.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::updater {
namespace {

// Input that does not decode comes back as the caller's own error code, which keeps key and
// signature failures apart.
Result<std::string> decode_text(std::string_view base64, const char* error) {
    auto bytes = decode_base64(base64);
    if (!bytes)
        return fail(error);
    return std::string(bytes->begin(), bytes->end());
}

Result<void> replace_program(const std::filesystem::path& program, std::span<const std::uint8_t> bytes) {
    struct stat current {};
    if (::stat(program.c_str(), &current) != 0)
        return fail(errno_text("update_program_missing"));

    std::filesystem::path temporary;
    int fd = -1;
    // O_EXCL refuses a name that already exists, so a leftover temporary moves the loop on to the
    // next number; any other error ends it.
    for (int n = 0; n < 100 && fd < 0; ++n) {
        temporary = program;
        temporary += ".vantrel-update-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
        if (fd < 0 && errno != EEXIST)
            return fail(errno_text("update_write_failed"));
    }
    if (fd < 0)
        return fail("update_write_failed: no free temporary name");

    Result<void> written;
    if (!write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        written = fail(errno_text("update_write_failed"));
    // Set after the writing, since a write can clear set-user-ID bits, and with fchmod because the
    // umask narrows the mode given to open.
    if (written && ::fchmod(fd, current.st_mode & 07777) != 0)
        written = fail(errno_text("update_write_failed"));
    if (written && ::fsync(fd) != 0)
        written = fail(errno_text("update_write_failed"));
    // The descriptor is closed whatever happened before; its own error counts only if none came
    // earlier.
    if (::close(fd) != 0 && written)
        written = fail(errno_text("update_write_failed"));
    // The temporary sits in the program's directory so that rename can swap the file in one step.
    if (written && ::rename(temporary.c_str(), program.c_str()) != 0)
        written = fail(errno_text("update_replace_failed"));
    if (!written) {
        ::unlink(temporary.c_str());
        return written;
    }
    // Make the rename itself durable.
    if (int dir = ::open(program.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace

Result<void> install_verified_release(const std::filesystem::path& program,
                                      std::span<const std::uint8_t> bytes, std::string_view signature_base64,
                                      std::string_view public_key_base64, const OfferedRelease& offered) {
    auto public_key = decode_text(public_key_base64, "update_public_key_invalid");
    if (!public_key)
        return fail(public_key.error());
    auto signature = decode_text(signature_base64, "update_signature_malformed");
    if (!signature)
        return fail(signature.error());
    auto trusted_comment = verify_minisign(bytes, *signature, *public_key);
    if (!trusted_comment)
        return fail(trusted_comment.error());
    if (auto offered_release = check_offered_release(*trusted_comment, offered); !offered_release)
        return offered_release;
    return replace_program(program, bytes);
}

} // namespace vt::updater
