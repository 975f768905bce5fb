/*
 * Tests the secret store over its two backends, private files in a directory and the desktop
 * keyring, through the same set, get and remove calls. Reading has three outcomes that the tests
 * keep apart: a value, a successful answer that there is no entry, and a failure. The file tests
 * also check modes and directory contents on disk. The keyring test runs only where an unlocked
 * default keyring exists and is skipped elsewhere.
 */
#include "platform/secret_store.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace vt;
namespace fs = std::filesystem;

namespace {

// The order of the members matters: root is initialised from temp, and the store is destroyed
// before both. The fixture does not create "secrets"; that is left to the store.
class FileSecretStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = make_secret_store(secret_backend::File{root / "secrets"});
    }

    TempDir temp;
    fs::path root = temp.path();
    std::unique_ptr<SecretStore> store;
};

} // namespace

TEST_F(FileSecretStoreTest, set_get_replace_and_delete_round_trip) {
    auto missing = store->get("session");
    // A missing entry is a success holding an empty optional, so the outer check is for failure
    // and the inner one for absence.
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(*missing);

    ASSERT_TRUE(store->set("session", R"({"accessToken":"a"})"));
    // The second write must replace the first completely, and the line break must survive.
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
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    ASSERT_EQ(::stat((root / "secrets").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700);

    // Lists the whole directory, so a temporary file left behind by a write shows up as an extra
    // name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "secrets"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"pending-auth"});
}

TEST_F(FileSecretStoreTest, missing_parents_are_private_and_an_open_directory_is_closed) {
    // Under this umask a directory created with default permissions would be 0755, so 0700 below
    // can only come from the store itself.
    const mode_t previous = ::umask(022);
    fs::create_directories(root / "open");
    fs::permissions(root / "open", fs::perms(0755));
    // The first path lacks its parents too, and the second exists with 0755, so the store has to
    // create one and tighten the other.
    for (const auto& dir : {root / "new" / "parent" / "secrets", root / "open"}) {
        auto nested = make_secret_store(secret_backend::File{dir});
        ASSERT_TRUE(nested->set("session", "s"));
        struct stat info {};
        ASSERT_EQ(::stat(dir.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700) << dir;
    }
    // Parents that the store creates on the way must be private as well, not just the last
    // directory.
    struct stat parent {};
    ASSERT_EQ(::stat((root / "new").c_str(), &parent), 0);
    EXPECT_EQ(parent.st_mode & 0777, 0700);
    ::umask(previous);
}

// Removing is about the end state, so callers need not check first whether the entry exists.
TEST_F(FileSecretStoreTest, deleting_a_missing_entry_succeeds) {
    EXPECT_TRUE(store->remove("x-browser-credentials"));
}

TEST_F(FileSecretStoreTest, entry_names_cannot_leave_the_directory) {
    // Reading and removing must fail as well: answering "no entry" for such a name would hide the
    // refusal.
    for (const char* entry : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_FALSE(store->set(entry, "x")) << entry;
        EXPECT_FALSE(store->get(entry)) << entry;
        EXPECT_FALSE(store->remove(entry)) << entry;
    }
    // From "secrets", the name "../escape" would have landed here.
    EXPECT_FALSE(fs::exists(root / "escape"));
}

// A directory that cannot hold entries (here a plain file in its place) is a
// failure with the system's text, never a missing entry.
TEST(FileSecretStore, unusable_directory_fails_instead_of_reading_as_missing) {
    TempDir temp;
    const fs::path root = temp.path();
    { std::ofstream(root / "not-a-directory") << "x"; }
    auto store = make_secret_store(secret_backend::File{root / "not-a-directory"});

    auto read = store->get("session");
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("Not a directory"), std::string::npos) << read.error();
    auto written = store->set("session", "y");
    ASSERT_FALSE(written);
    // Removing a missing entry succeeds, but here the store cannot tell whether one exists, so it
    // has to report the failure.
    auto removed = store->remove("session");
    ASSERT_FALSE(removed);
    EXPECT_NE(removed.error().find("Not a directory"), std::string::npos) << removed.error();
}

namespace {

// Storing into a missing or locked default keyring makes the Secret Service
// show a password prompt, which nobody answers in a test session; only an
// unlocked default collection is usable here.
bool default_keyring_unlocked() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        // Frees the error and sets it back to null, as GLib requires before the variable is used
        // for another call.
        g_clear_error(&error);
        return false;
    }
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &error);
    g_clear_error(&error);
    // Without a default collection this is false, the same answer as for a locked one.
    const bool unlocked = collection && !secret_collection_get_locked(collection);
    if (collection)
        g_object_unref(collection);
    g_object_unref(service);
    return unlocked;
}

} // namespace

TEST(KeychainSecretStore, round_trip_when_a_secret_service_is_reachable) {
    if (!default_keyring_unlocked())
        GTEST_SKIP() << "no Secret Service with an unlocked default keyring";
    auto store = make_secret_store(secret_backend::Keychain{});
    // The keyring is shared by the whole session, so the process number keeps parallel runs from
    // touching each other's entry.
    const std::string entry = "vantrel-test-" + std::to_string(::getpid());
    auto stored = store->set(entry, "secret value");
    ASSERT_TRUE(stored) << stored.error();
    auto read = store->get(entry);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, "secret value");
    ASSERT_TRUE(store->remove(entry));
    // After removal the entry reads as missing and a second removal succeeds, the same rules as
    // for the file store.
    EXPECT_FALSE(*store->get(entry));
    EXPECT_TRUE(store->remove(entry));
}
