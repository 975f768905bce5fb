/*
 * Keeps each secret in a file of its own, named after the entry, inside one directory. Each
 * operation first turns the entry name into a path and stops if the name is refused. Reading and
 * deleting accept a missing file as an ordinary outcome, while writing creates the directory,
 * fills a temporary file and renames it into place. The object holds just the directory path, so
 * nothing is cached between calls.
 */
#include "platform/secret_store.file.hpp"

#include "common/posix_io.hpp"
#include "common/private_files.hpp"
#include "common/unique_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

// Entry names become file names; nothing may point outside the directory.
Result<std::filesystem::path> entry_path(const std::filesystem::path& dir, std::string_view entry) {
    // The ".tmp-" prefix belongs to the temporary files of set, so an entry cannot collide with
    // one. A NUL would end the name early in the system call: "a\0b" would open "a".
    if (entry.empty() || entry == "." || entry == ".." || entry.find('/') != std::string_view::npos ||
        entry.find('\0') != std::string_view::npos || entry.starts_with(".tmp-"))
        return fail("invalid secret entry name: " + std::string(entry));
    return dir / std::string(entry);
}

// Syncing a file covers its contents; the rename that gives it its name lasts through a crash only
// once the directory is synced too.
Result<void> sync_directory(const std::filesystem::path& dir) {
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        return fail(errno_text("cannot sync " + dir.string()));
    return {};
}

class FileSecretStore final : public SecretStore {
  public:
    explicit FileSecretStore(std::filesystem::path dir) : m_dir(std::move(dir)) {}

    Result<std::optional<std::string>> get(std::string_view entry) override {
        auto path = entry_path(m_dir, entry);
        if (!path)
            return fail(path.error());
        UniqueFd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) {
            if (errno == ENOENT)
                return std::optional<std::string>{};
            return fail(errno_text("cannot read " + path->string()));
        }
        std::string contents;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
            // End of file. An empty file gives an empty string, which is distinct from the nullopt
            // of a missing entry.
            if (got == 0)
                return std::optional<std::string>{std::move(contents)};
            // An interrupted read passes this test and the next one and is simply tried again.
            if (got < 0 && errno != EINTR)
                return fail(errno_text("cannot read " + path->string()));
            if (got > 0)
                contents.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Written to a private temporary file in the same directory, synced and
    // renamed over the entry, so a crash leaves the old or the new secret.
    Result<void> set(std::string_view entry, std::string_view secret) override {
        auto path = entry_path(m_dir, entry);
        if (!path)
            return fail(path.error());
        // Entry names are not secret, but nobody else needs to list them.
        if (auto created = create_private_directories(m_dir); !created)
            return created;

        // mkstemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real name for rename and unlink.
        std::string temp = (m_dir / ".tmp-XXXXXX").string();
        UniqueFd fd(::mkstemp(temp.data())); // mode 0600
        if (fd.get() < 0)
            return fail(errno_text("cannot create a file in " + m_dir.string()));
        // Each step runs only while this still holds success, so the first error is the one kept
        // and every failure reaches the same cleanup.
        Result<void> written;
        if (!write_all(fd.get(), secret))
            written = fail(errno_text("cannot write " + temp));
        if (written && ::fsync(fd.get()) != 0)
            written = fail(errno_text("cannot sync " + temp));
        // Closing can report a delayed write error, so it has to succeed before the old entry is
        // replaced.
        if (written && fd.close() != 0)
            written = fail(errno_text("cannot write " + temp));
        if (written && ::rename(temp.c_str(), path->c_str()) != 0)
            written = fail(errno_text("cannot replace " + path->string()));
        if (!written) {
            ::unlink(temp.c_str());
            return written;
        }
        // The new secret is already in place here: a failure means it may not survive a crash, not
        // that the old one is still stored.
        return sync_directory(m_dir);
    }

    Result<void> remove(std::string_view entry) override {
        auto path = entry_path(m_dir, entry);
        if (!path)
            return fail(path.error());
        if (::unlink(path->c_str()) != 0 && errno != ENOENT)
            return fail(errno_text("cannot delete " + path->string()));
        return {};
    }

  private:
    std::filesystem::path m_dir;
};

} // namespace

std::unique_ptr<SecretStore> make_file_secret_store(std::filesystem::path dir) {
    return std::make_unique<FileSecretStore>(std::move(dir));
}

} // namespace vt
