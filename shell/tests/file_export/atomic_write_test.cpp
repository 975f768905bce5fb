/*
 * Saves small bodies through save_export_path_with_privacy into a fresh temporary folder, then
 * checks the result from outside: file content, permission bits and the full folder listing. The
 * save goes through a temporary file beside the target, whose name holds the process id and an
 * attempt number, and a rename puts it in place. Listing the whole folder is what reveals a
 * leftover temporary file after either success or failure. Some tests change process-wide state
 * (umask, file-size limit, signal handler) and put it back before they end.
 */
#include "file_export/atomic_write.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vt {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// A file that cannot be opened reads as an empty string rather than failing the test, so callers
// compare against non-empty text to prove that the file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sorted because directory_iterator gives no fixed order. Subfolders are listed by name but not
// entered.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps only the nine permission bits, so a regular file with st_mode 0100644 gives 0644. The
// check inside is EXPECT because ASSERT cannot be used in a function that returns a value.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// The umask belongs to the whole process and can only be read by setting it, so the constructor
// keeps the value that ::umask returns. The destructor restores it even when a failed ASSERT
// leaves the test early.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

  private:
    mode_t m_old;
};

TEST(ExportTempName, appends_pid_and_attempt_to_the_target_name) {
    EXPECT_EQ(export_temp_name("Notes.md", 4242, 0), "Notes.md.vantrel-export-4242-0.tmp");
    EXPECT_EQ(export_temp_name("Notes.md", 4242, 99), "Notes.md.vantrel-export-4242-99.tmp");
}

TEST(ExportTempName, shortens_a_long_target_stem_at_a_character_boundary_and_keeps_pid_and_attempt) {
    // 84 three-byte characters: 252 bytes, so the tail cannot simply follow.
    std::string long_name;
    for (int i = 0; i < 84; ++i)
        long_name += "\xE6\x96\x87";
    // The tail is 30 bytes long, so 252 + 30 = 282 bytes would pass the 255 that Linux allows for
    // a name. At most 225 bytes remain for the stem, which is 75 of the 84 characters.
    const std::string name = export_temp_name(long_name, 4194304, 99);
    EXPECT_LE(name.size(), std::size_t{NAME_MAX});
    EXPECT_TRUE(name.ends_with(".vantrel-export-4194304-99.tmp")) << name;
    const std::string stem = name.substr(0, name.size() - std::string(".vantrel-export-4194304-99.tmp").size());
    // Each character in this name takes three bytes, so a remainder would mean a cut inside one.
    // The prefix check below also makes sure that the stem was shortened only at its end.
    EXPECT_EQ(stem.size() % 3, 0u) << "a character was cut in half";
    EXPECT_TRUE(long_name.starts_with(stem));
}

TEST(SaveExport, writes_a_new_file_and_leaves_nothing_else) {
    TempDir dir;
    const fs::path target = dir.path() / "Notes.md";
    auto saved = save_export_path_with_privacy(target.string(), bytes_of("# Notes\n"), FilePrivacy::Shared);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_file(target), "# Notes\n");
    // Comparing the whole listing, not just looking for the target, is what proves that the
    // temporary file is gone.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Notes.md"});
}

TEST(SaveExport, replaces_an_existing_file_by_one_rename) {
    TempDir dir;
    const fs::path target = dir.path() / "Notes.md";
    write_file(target, "old content");
    // A second name for the old file: an in-place rewrite would change it too.
    fs::create_hard_link(target, dir.path() / "old-link");
    auto saved = save_export_path_with_privacy(target.string(), bytes_of("new"), FilePrivacy::Shared);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_file(target), "new");
    // A rename only points the name Notes.md at a new file. The old file lives on under its second
    // link with its content unchanged.
    EXPECT_EQ(read_file(dir.path() / "old-link"), "old content");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"Notes.md", "old-link"}));
}

TEST(SaveExport, a_failed_write_leaves_the_old_file_and_no_temporary_file) {
    TempDir dir;
    const fs::path target = dir.path() / "Notes.md";
    write_file(target, "old content");
    // A file-size limit makes the write itself fail, as a full disk would.
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call returns EFBIG instead, and the save can report it.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without extra rights. The body is 24 bytes, well past the 4 allowed.
    limit.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit and the handler are restored before the result is checked, because a failed ASSERT
    // returns at once and would leave both in force for later tests.
    auto saved = save_export_path_with_privacy(target.string(), bytes_of("far more than four bytes"),
                                               FilePrivacy::Shared);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), std::strerror(EFBIG));
    EXPECT_EQ(read_file(target), "old content");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Notes.md"});
}

TEST(SaveExport, a_failed_rename_removes_the_temporary_file) {
    TempDir dir;
    const fs::path target = dir.path() / "Notes.md";
    // A regular file cannot be renamed over a directory, so the write to the temporary file
    // succeeds and only the last step fails. The file inside shows that the directory was not
    // emptied or replaced.
    fs::create_directory(target);
    write_file(target / "inside", "kept");
    auto saved = save_export_path_with_privacy(target.string(), bytes_of("x"), FilePrivacy::Shared);
    ASSERT_FALSE(saved);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Notes.md"});
    EXPECT_EQ(read_file(target / "inside"), "kept");
}

// The expected mode is the base mode of the privacy setting with the umask bits cleared: 0666 for
// Shared and 0600 for Private. Shared under 022 gives 0644, while Private stays 0600 because 022
// removes no bit that it has.
struct ModeCase {
    FilePrivacy privacy;
    mode_t umask;
    mode_t expected;
};

class SaveExportMode : public testing::TestWithParam<ModeCase> {};

TEST_P(SaveExportMode, creates_the_file_with_the_privacy_mode_less_the_umask) {
    const auto& c = GetParam();
    TempDir dir;
    const fs::path target = dir.path() / "out.json";
    // Set after the temporary folder is made, so the mask affects the saved file and not the
    // folder. It is destroyed first, which puts the old mask back before the folder object goes.
    ScopedUmask mask(c.umask);
    auto saved = save_export_path_with_privacy(target.string(), bytes_of("{}"), c.privacy);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(mode_of(target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveExportMode,
                         testing::Values(ModeCase{FilePrivacy::Shared, 022, 0644},
                                         ModeCase{FilePrivacy::Shared, 002, 0664},
                                         ModeCase{FilePrivacy::Shared, 0, 0666},
                                         ModeCase{FilePrivacy::Private, 0, 0600},
                                         ModeCase{FilePrivacy::Private, 022, 0600}));

TEST(SaveExport, path_checks_come_before_any_file_is_created) {
    TempDir dir;
    write_file(dir.path() / "plain", "a file, not a folder");
    // Each path fails for one reason: not absolute, no parent folder, or no usable last component.
    // A parent that is a regular file counts as missing. Joining with an empty string leaves a
    // trailing slash and therefore no file name, and ".." is refused as a name.
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"Notes.md", "export_path_must_be_absolute"},
        {"relative/Notes.md", "export_path_must_be_absolute"},
        {"/", "export_parent_directory_missing"},
        {(dir.path() / "missing" / "Notes.md").string(), "export_parent_directory_missing"},
        {(dir.path() / "plain" / "Notes.md").string(), "export_parent_directory_missing"},
        {(dir.path() / "..").string(), "export_path_invalid"},
        {(dir.path() / "").string(), "export_path_invalid"},
    };
    for (const auto& c : cases) {
        auto saved = save_export_path_with_privacy(c.path, bytes_of("x"), FilePrivacy::Shared);
        ASSERT_FALSE(saved) << c.path;
        EXPECT_EQ(saved.error(), c.error) << c.path;
    }
    // Only the file made by the test itself may be there, so none of the refused paths left a
    // temporary file behind.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"plain"});
}

TEST(SaveExport, all_hundred_temporary_names_taken_is_busy) {
    TempDir dir;
    const fs::path target = dir.path() / "Notes.md";
    // Takes every name the save could try. This works because the save runs in this same process,
    // so its names carry the same pid.
    for (int attempt = 0; attempt < EXPORT_TEMP_ATTEMPTS; ++attempt)
        write_file(dir.path() / export_temp_name("Notes.md", ::getpid(), attempt), "");
    auto saved = save_export_path_with_privacy(target.string(), bytes_of("x"), FilePrivacy::Shared);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "export_temp_path_busy");
    EXPECT_FALSE(fs::exists(target));
}

TEST(SaveExport, a_taken_first_temporary_name_moves_on_to_the_second) {
    TempDir dir;
    const fs::path target = dir.path() / "Notes.md";
    const fs::path first = dir.path() / export_temp_name("Notes.md", ::getpid(), 0);
    write_file(first, "someone else's");
    // Called directly so that the chosen name can be seen, as a full save would rename it away.
    // The file is unlinked afterwards, so the save below again finds only attempt 0 taken.
    auto temporary = create_export_temp_file(target.string(), FilePrivacy::Shared);
    ASSERT_TRUE(temporary) << temporary.error();
    EXPECT_EQ(fs::path(temporary->path).filename(), export_temp_name("Notes.md", ::getpid(), 1));
    ::unlink(temporary->path.c_str());

    auto saved = save_export_path_with_privacy(target.string(), bytes_of("mine"), FilePrivacy::Shared);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(read_file(target), "mine");
    // The occupied name must be skipped, not opened and overwritten, since the file may belong to
    // another writer.
    EXPECT_EQ(read_file(first), "someone else's");
}

TEST(SaveExport, a_250_byte_name_saves) {
    TempDir dir;
    // 246 + 4 = 250 bytes fits in a 255-byte name, but adding the temporary tail would not. The
    // temporary name has to be shortened while the final name keeps its full length.
    const std::string name = std::string(246, 'n') + ".pdf";
    const fs::path target = dir.path() / name;
    auto saved = save_export_path_with_privacy(target.string(), bytes_of("%PDF-"), FilePrivacy::Shared);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
}

TEST(SaveExport, writes_exactly_512_mib_and_refuses_one_byte_more_before_touching_the_disk) {
    TempDir dir;
    const fs::path target = dir.path() / "big.zip";
    // Exactly at the limit, which must still be accepted. The push_back further down makes the
    // same body one byte too long.
    std::vector<std::uint8_t> body(MAX_EXPORT_BYTES, 0x5a);
    auto saved = save_export_path_with_privacy(target.string(), body, FilePrivacy::Shared);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(fs::file_size(target), MAX_EXPORT_BYTES);

    body.push_back(0x5a);
    auto refused = save_export_path_with_privacy((dir.path() / "bigger.zip").string(), body, FilePrivacy::Shared);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "export_output_too_large");
    // The refused save uses a different name, so any file it created, temporary or final, would
    // show up here.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"big.zip"});
}

} // namespace
} // namespace vt
