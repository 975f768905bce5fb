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
        fs::permissions(program, fs::perms(0755));
    }

    std::vector<fs::path> files_beside_program() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(program.parent_path()))
            files.push_back(entry.path());
        return files;
    }

    MinisignFixture fixture;
    testing::MinisignKey key = fixture.make_key("release");
    fs::path program;
    std::vector<std::uint8_t> release{'n', 'e', 'w', ' ', 'p', 'r', 'o', 'g', 'r', 'a', 'm'};
};

TEST_F(ReleaseInstall, a_verified_release_replaces_the_program_and_keeps_its_mode) {
    const std::string signature =
        testing::base64(fixture.sign(key, release, MinisignFixture::Format::Prehashed));
    auto installed = install_verified_release(program, release, signature, testing::base64(key.public_key));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(testing::read_file(program), "new program");
    struct stat info {};
    ASSERT_EQ(::stat(program.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(files_beside_program(), std::vector<fs::path>{program});
}

TEST_F(ReleaseInstall, nothing_changes_when_the_downloaded_bytes_do_not_match) {
    const std::string signature =
        testing::base64(fixture.sign(key, release, MinisignFixture::Format::Prehashed));
    auto tampered = release;
    tampered.back() ^= 0x20;
    auto installed = install_verified_release(program, tampered, signature, testing::base64(key.public_key));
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
    const std::string signature =
        testing::base64(fixture.sign(key, release, MinisignFixture::Format::Legacy));
    auto installed = install_verified_release(occupied, release, signature, testing::base64(key.public_key));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().rfind("update_replace_failed", 0), 0u) << installed.error();
    EXPECT_TRUE(fs::is_directory(occupied / "inside"));
    EXPECT_EQ(files_beside_program().size(), 2u); // the program and the directory, nothing else
}

} // namespace
} // namespace vt::updater
