#include "lib/updater_install.hpp"
#include "minisign_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace vt::updater {
namespace {

using testing::MinisignFixture;
namespace fs = std::filesystem;

class ReleaseInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        program = fixture.dir() / "bin" / "vantrel";
        fs::create_directories(program.parent_path());
        std::ofstream(program) << "old program";
        // Set explicitly, so the later check that the mode is kept does not depend on the umask.
        fs::permissions(program, fs::perms(0755));
    }

    // Lists the program's directory so that a left-over temporary file shows. The order of entries
    // is unspecified, so tests compare against a single path or only count.
    std::vector<fs::path> files_beside_program() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(program.parent_path()))
            files.push_back(entry.path());
        return files;
    }

    MinisignFixture fixture;
    // Made by calling the fixture, so it must stay declared after it.
    testing::MinisignKey key = fixture.make_key("release");
    fs::path program;
    std::vector<std::uint8_t> release{'n', 'e', 'w', ' ', 'p', 'r', 'o', 'g', 'r', 'a', 'm'};
    OfferedRelease offered{"1.1.29", "1.2.0", "https://updates.vantrel.app/vantrel-1.2.0.AppImage"};
};

TEST_F(ReleaseInstall, a_verified_release_replaces_the_program_and_keeps_its_mode) {
    const std::string signature =
        testing::base64(fixture.sign(key, release, MinisignFixture::Format::Prehashed));
    auto installed = install_verified_release(program, release, signature, testing::base64(key.public_key), offered);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(testing::read_file(program), "new program");
    struct stat info {};
    ASSERT_EQ(::stat(program.c_str(), &info), 0);
    // The mask 07777 takes in the set-user-id, set-group-id and sticky bits, so none of these may
    // appear either.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(files_beside_program(), std::vector<fs::path>{program});
}

TEST_F(ReleaseInstall, nothing_changes_when_the_downloaded_bytes_do_not_match) {
    const std::string signature =
        testing::base64(fixture.sign(key, release, MinisignFixture::Format::Prehashed));
    auto tampered = release;
    // Flips one bit after signing, turning the final "m" (0x6d) into "M" (0x4d); the length stays
    // the same and only the signature can tell.
    tampered.back() ^= 0x20;
    auto installed = install_verified_release(program, tampered, signature, testing::base64(key.public_key), offered);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "update_signature_invalid");
    EXPECT_EQ(testing::read_file(program), "old program");
    EXPECT_EQ(files_beside_program(), std::vector<fs::path>{program});
}

TEST_F(ReleaseInstall, a_failed_replacement_leaves_the_target_and_no_temporary_file) {
    // A directory in the program's place: the verified bytes are written
    // beside it, but the rename over it fails.
    const fs::path occupied = program.parent_path() / "occupied";
    fs::create_directories(occupied / "inside");
    // The signature is valid, here in the legacy format, so the install gets past verification and
    // fails only at the replacement.
    const std::string signature =
        testing::base64(fixture.sign(key, release, MinisignFixture::Format::Legacy));
    auto installed = install_verified_release(occupied, release, signature, testing::base64(key.public_key), offered);
    ASSERT_FALSE(installed);
    // Only the start of the message is compared; rfind with position 0 matches at the beginning or
    // not at all.
    EXPECT_EQ(installed.error().rfind("update_replace_failed", 0), 0u) << installed.error();
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_EQ(files_beside_program().size(), 2u); // the program and the directory, nothing else
}

// Whoever serves the manifest can point a newer version number at an older
// release, validly signed; the signed trusted comment gives it away.
TEST_F(ReleaseInstall, a_validly_signed_older_release_or_an_equal_version_is_never_installed) {
    struct Case {
        std::string trusted_comment;
        OfferedRelease offered;
        std::string error;
    };
    const std::string url = "https://updates.vantrel.app/vantrel-1.1.0.AppImage";
    // In order: the signed file matches the URL but not the offered version; it differs from the
    // URL's file; the signed version differs; the offered version equals the running one; it is
    // older. In the fourth case the signed file also differs from the URL's, so the version error
    // has to win over the mismatch.
    const std::vector<Case> cases = {
        {"timestamp:1700000000\tfile:vantrel-1.1.0.AppImage", {"1.1.29", "1.2.0", url},
         "update_release_mismatch: the signed release is the file vantrel-1.1.0.AppImage, not version 1.2.0"},
        {"timestamp:1700000000\tfile:vantrel-1.1.0.AppImage",
         {"1.1.29", "1.2.0", "https://updates.vantrel.app/vantrel-1.2.0.AppImage"},
         "update_release_mismatch: the signed release is the file vantrel-1.1.0.AppImage"},
        {"timestamp:1700000000\tversion:1.1.0", {"1.1.29", "1.2.0", url},
         "update_release_mismatch: the signed release is version 1.1.0, not 1.2.0"},
        {"timestamp:1700000000\tfile:vantrel-1.1.29.AppImage", {"1.1.29", "1.1.29", url},
         "update_version_not_newer: 1.1.29"},
        {"release 1.0.0", {"1.1.29", "1.1.0", url}, "update_version_not_newer: 1.1.0"},
    };
    for (const auto& test : cases) {
        // Signs the same bytes each time with another trusted comment, so the signature holds and
        // only the comment and the versions can cause the refusal.
        const std::string signature = testing::base64(
            fixture.sign(key, release, MinisignFixture::Format::Prehashed, test.trusted_comment));
        auto installed =
            install_verified_release(program, release, signature, testing::base64(key.public_key), test.offered);
        ASSERT_FALSE(installed) << test.trusted_comment;
        EXPECT_EQ(installed.error(), test.error);
        EXPECT_EQ(testing::read_file(program), "old program");
    }
}

TEST(OfferedRelease, a_trusted_comment_that_names_the_offered_release_or_nothing_is_accepted) {
    const OfferedRelease offered{"1.1.29", "1.2.0-beta.2",
                                 "https://updates.vantrel.app/releases/Vantrel_1.2.0-beta.2_amd64.AppImage?x=1"};
    // The file is found among other tab-separated fields and compared with the last part of the
    // URL's path, without "?x=1". Free text and an empty comment name no release, so there is
    // nothing to contradict the offer.
    for (const char* comment : {"timestamp:1700000000\tfile:Vantrel_1.2.0-beta.2_amd64.AppImage\thashed",
                                "version:1.2.0-beta.2", "release notes follow", ""}) {
        auto checked = check_offered_release(comment, offered);
        EXPECT_TRUE(checked) << comment << ": " << checked.error();
    }
}

} // namespace
} // namespace vt::updater
