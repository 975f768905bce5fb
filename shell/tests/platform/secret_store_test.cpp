#include "platform/secret_store.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace vt;
namespace fs = std::filesystem;

namespace {

class FileSecretStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vantrel-secrets-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern;
        store = make_secret_store(secret_backend::File{root / "secrets"});
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    std::unique_ptr<SecretStore> store;
};

} // namespace

TEST_F(FileSecretStoreTest, set_get_replace_and_delete_round_trip) {
    auto missing = store->get("session");
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(*missing);

    ASSERT_TRUE(store->set("session", R"({"accessToken":"a"})"));
    ASSERT_TRUE(store->set("session", "second\nline"));
    auto read = store->get("session");
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, "second\nline");

    ASSERT_TRUE(store->remove("session"));
    auto gone = store->get("session");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(*gone);
}

TEST_F(FileSecretStoreTest, entries_are_private_files_with_no_temporaries_left) {
    ASSERT_TRUE(store->set("pending-auth", "secret"));
    struct stat info {};
    ASSERT_EQ(::stat((root / "secrets" / "pending-auth").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "secrets"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"pending-auth"});
}

TEST_F(FileSecretStoreTest, deleting_a_missing_entry_succeeds) {
    EXPECT_TRUE(store->remove("x-browser-credentials"));
}

TEST_F(FileSecretStoreTest, entry_names_cannot_leave_the_directory) {
    for (const char* entry : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_FALSE(store->set(entry, "x")) << entry;
        EXPECT_FALSE(store->get(entry)) << entry;
        EXPECT_FALSE(store->remove(entry)) << entry;
    }
    EXPECT_FALSE(fs::exists(root / "escape"));
}

TEST_F(FileSecretStoreTest, failures_carry_the_system_error_text) {
    ASSERT_TRUE(store->set("session", "x"));
    ASSERT_EQ(::chmod((root / "secrets").c_str(), 0500), 0);
    if (::geteuid() == 0) {
        ::chmod((root / "secrets").c_str(), 0700);
        GTEST_SKIP() << "root ignores directory permissions";
    }
    auto written = store->set("session", "y");
    ::chmod((root / "secrets").c_str(), 0700);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("Permission denied"), std::string::npos) << written.error();
    EXPECT_EQ(**store->get("session"), "x");
}

TEST(KeychainSecretStore, round_trip_when_a_secret_service_is_reachable) {
    auto store = make_secret_store(secret_backend::Keychain{});
    const std::string entry = "vantrel-test-" + std::to_string(::getpid());
    auto probe = store->get(entry);
    if (!probe)
        GTEST_SKIP() << "no Secret Service: " << probe.error();
    auto stored = store->set(entry, "secret value");
    if (!stored)
        GTEST_SKIP() << "Secret Service refuses to store: " << stored.error();
    auto read = store->get(entry);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, "secret value");
    ASSERT_TRUE(store->remove(entry));
    EXPECT_FALSE(*store->get(entry));
    EXPECT_TRUE(store->remove(entry));
}
