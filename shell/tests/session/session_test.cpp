/*
 * Drives the stored desktop session through its commands: how records are written, parsed and
 * validated, when a replace, refresh mark or user update writes, what a poisoned lock refuses, and
 * how two processes share the lock file. The fixture keeps file-backed secrets and the lock
 * directory under one temporary root. Commands and helpers open separate stores over the same
 * files, so a test can inspect or damage an entry behind the commands' back. The cross-process
 * tests fork a holder that signals over one pipe and waits on another. The last test goes through
 * the dispatcher by command name with JSON payloads.
 */
#include "framework/app.hpp"
#include "lib/desktop_session.hpp"
#include "lib/dispatch.hpp"
#include "lib/session_commands.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vt;
namespace fs = std::filesystem;

namespace {

// The suffix ends both tokens, so session_of("u1", "2") holds vtl_app_at_2 and vtl_app_rt_2 and
// differs from the default session of the same account. The account is also written as authUserId,
// which validity requires, and it goes into the JSON unescaped, so it must need no escaping.
StoredSession session_of(std::string account, std::string suffix = "1") {
    return StoredSession{"vtl_app_at_" + suffix, "vtl_app_rt_" + suffix, account,
                         R"({"authUserId":")" + account + R"(","email":"a@example.com"})", std::nullopt};
}

class SessionTest : public ::testing::Test {
  protected:
    // The 2000 ms bound has to stay well above the 200 ms for which the waiting test keeps the
    // lock in another process.
    void SetUp() override {
        commands = make_commands(lock, std::chrono::milliseconds(2000));
    }
    // Lock and bound are parameters so that a test can have a second set of commands over the same
    // files and the same lock but with less patience.
    std::unique_ptr<DesktopSessionCommands> make_commands(SessionLock& on, std::chrono::milliseconds bound) {
        return std::make_unique<DesktopSessionCommands>(secrets(), on,
                                                        SessionLockOptions{root / "data" / "app", bound});
    }
    // Builds a new store on each call. What a test writes therefore reaches the commands through
    // the files under `secrets`, not through a shared object.
    std::unique_ptr<SecretStore> secrets() {
        return make_secret_store(secret_backend::File{root / "secrets"});
    }
    // The dereference takes the read itself as successful; the optional that remains is empty when
    // no such entry exists.
    std::optional<std::string> entry(std::string_view name) { return *secrets()->get(name); }
    // A failed assertion here returns only from this helper, and the calling test goes on with the
    // failure recorded.
    void put_entry(std::string_view name, std::string_view text) { ASSERT_TRUE(secrets()->set(name, text)); }

    // A holder whose work ends by an exception leaves the lock poisoned.
    void poison() {
        // The guard has to be a local of the try block: unwinding then destroys it while the
        // exception is in flight, and that is what sets the poison.
        try {
            auto guard = lock_desktop_session(lock, {root / "data" / "app"}, *secrets(), Revalidate::No);
            ASSERT_TRUE(guard);
            throw std::runtime_error("fault while holding the session lock");
        } catch (const std::runtime_error&) {
        }
    }

    // Declaration order matters. The root is initialized from temp, and commands is declared after
    // the lock it was given by reference, so it is destroyed first.
    TempDir temp;
    fs::path root = temp.path();
    SessionLock lock;
    std::unique_ptr<DesktopSessionCommands> commands;
};

// The records are compared as raw text, so key order and the escaping of the nested user JSON
// count as well as the values.
TEST(StoredRecords, keys_are_written_in_order_with_the_mark_last_and_only_when_set) {
    StoredSession session{"vtl_app_at_a", "vtl_app_rt_b", "u1", R"({"authUserId":"u1"})", std::nullopt};
    EXPECT_EQ(
        stored_text(session),
        R"({"accessToken":"vtl_app_at_a","refreshToken":"vtl_app_rt_b","accountId":"u1","userJson":"{\"authUserId\":\"u1\"}"})");
    // Without a mark the key is left out altogether instead of being written as null; with one it
    // follows userJson.
    session.refresh_request_id = "r1";
    EXPECT_EQ(
        stored_text(session),
        R"({"accessToken":"vtl_app_at_a","refreshToken":"vtl_app_rt_b","accountId":"u1","userJson":"{\"authUserId\":\"u1\"}","refreshRequestId":"r1"})");
    EXPECT_EQ(stored_text(PendingAuthorization{"s", "v", 1700000000123}),
              R"({"state":"s","codeVerifier":"v","createdAt":1700000000123})");
}

TEST(StoredRecords, reading_ignores_other_keys_and_reports_the_readers_message) {
    // An explicit null for the mark reads the same as an absent key, and the unknown key `extra`
    // does not fail the parse.
    auto read = parse_stored_session(
        R"({"accessToken":"a","refreshToken":"b","accountId":"c","userJson":"{}","refreshRequestId":null,"extra":1})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->refresh_request_id, std::nullopt);

    // userJson is required, and the error has to name the missing key.
    auto missing = parse_stored_session(R"({"accessToken":"a","refreshToken":"b","accountId":"c"})");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("userJson"), std::string::npos) << missing.error();
    EXPECT_FALSE(parse_stored_session("not json"));
    EXPECT_FALSE(parse_pending_authorization(R"({"state":"s","codeVerifier":"v","createdAt":"soon"})"));
}

TEST(StoredRecords, validity_needs_both_prefixes_an_account_and_its_own_user) {
    struct Case {
        const char* name;
        StoredSession session;
        bool valid;
    };
    const StoredSession good = session_of("u1");
    // Copies the sound session and applies one change, so an invalid row has a single reason to
    // fail.
    auto with = [&](auto change) {
        StoredSession copy = good;
        change(copy);
        return copy;
    };
    // The first prefix case puts a refresh token in the access slot, which shows that the two
    // prefixes are not interchangeable. A bare prefix passes because nothing is demanded after it.
    // The user id must be a string equal to the account, so "u2" and the number 1 both fail.
    const Case cases[] = {
        {"sound", good, true},
        {"access prefix", with([](auto& s) { s.access_token = "vtl_app_rt_1"; }), false},
        {"refresh prefix", with([](auto& s) { s.refresh_token = "plain-token"; }), false},
        {"bare prefix", with([](auto& s) { s.refresh_token = "vtl_app_rt_"; }), true},
        {"empty account", with([](auto& s) { s.account_id.clear(); }), false},
        {"other user", with([](auto& s) { s.user_json = R"({"authUserId":"u2"})"; }), false},
        {"numeric user id", with([](auto& s) { s.user_json = R"({"authUserId":1})"; }), false},
        {"user not json", with([](auto& s) { s.user_json = "{"; }), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_valid_session(c.session), c.valid) << c.name;
}

// Absence is a successful null answer, not an error, and clearing what is not there succeeds too.
TEST_F(SessionTest, a_missing_session_reads_as_null_and_clears_fine) {
    EXPECT_EQ(*commands->get(), Json(nullptr));
    EXPECT_TRUE(commands->clear());
    EXPECT_EQ(*commands->pending_get(), Json(nullptr));
    EXPECT_TRUE(commands->pending_clear());
}

TEST_F(SessionTest, replace_writes_only_when_token_and_mark_both_match) {
    struct Case {
        bool stored_marked;
        std::optional<std::string> expected_id;
        bool same_token;
        bool writes;
    };
    // A write needs the refresh token to match and the expected mark to equal the stored one,
    // where no mark equals only no mark. Stored "r1" with expected "r1" and the same token writes;
    // expected "r2" or no expected mark leaves the stored session alone.
    const Case cases[] = {
        {false, std::nullopt, true, true}, {false, std::nullopt, false, false},
        {false, "r1", true, false},        {false, "r1", false, false},
        {true, std::nullopt, true, false}, {true, std::nullopt, false, false},
        {true, "r1", true, true},          {true, "r1", false, false},
        {true, "r2", true, false},
    };
    // Every round stores its own starting session, so no case depends on what the one before it
    // wrote.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "marked " << c.stored_marked << " expected "
                                        << c.expected_id.value_or("null") << " same token " << c.same_token);
        StoredSession stored = session_of("u1");
        if (c.stored_marked)
            stored.refresh_request_id = "r1";
        ASSERT_TRUE(commands->store(stored));
        // Differs from the stored session in its tokens, so the read below can tell a write from a
        // refusal.
        const StoredSession next = session_of("u1", "2");
        const std::string token = c.same_token ? stored.refresh_token : "vtl_app_rt_other";

        auto answer = commands->replace(token, c.expected_id, next);
        ASSERT_TRUE(answer) << answer.error();
        // Reads the session back so that the answer is compared with what is really stored. A
        // refused replace is not an error: it answers with the current session, from which the
        // caller learns what is there now.
        const StoredSession now = commands->get()->get<StoredSession>();
        EXPECT_EQ(now, c.writes ? next : stored);
        EXPECT_EQ(answer->get<StoredSession>(), now);
    }
}

TEST_F(SessionTest, replace_without_a_session_deletes_on_match_and_answers_null) {
    ASSERT_TRUE(commands->store(session_of("u1")));
    // The token does not match, so nothing is deleted and the stored session comes back. The next
    // call has the right token and no mark to match, so it deletes and answers null.
    EXPECT_EQ(*commands->replace("vtl_app_rt_other", std::nullopt, std::nullopt), Json(session_of("u1")));
    EXPECT_EQ(*commands->replace("vtl_app_rt_1", std::nullopt, std::nullopt), Json(nullptr));
    EXPECT_EQ(*commands->get(), Json(nullptr));
    // Looks at the store itself: the entry must be gone, not left behind holding a null or empty
    // record.
    EXPECT_EQ(entry(session_entry), std::nullopt);
    // Nothing stored: nothing to replace, nothing written.
    EXPECT_EQ(*commands->replace("vtl_app_rt_1", std::nullopt, session_of("u1")), Json(nullptr));
    EXPECT_EQ(entry(session_entry), std::nullopt);
}

TEST_F(SessionTest, prepare_refresh_marks_once_and_hands_out_the_existing_mark) {
    // With nothing stored there is nothing to mark, and the answer is null.
    EXPECT_EQ(*commands->prepare_refresh("vtl_app_at_1", "r1"), Json(nullptr));

    ASSERT_TRUE(commands->store(session_of("u1")));
    StoredSession marked = session_of("u1");
    marked.refresh_request_id = "r1";
    struct Case {
        const char* name;
        std::string access_token;
        std::string request_id;
        StoredSession expected;
    };
    // The cases share one stored session and must run in this order. An outdated access token
    // leaves it unmarked, the current token sets "r1", and the later "r2" gets "r1" back, so two
    // callers refreshing the same token end up with one request id.
    const Case cases[] = {
        {"another token: unchanged", "vtl_app_at_old", "r0", session_of("u1")},
        {"current token: marked", "vtl_app_at_1", "r1", marked},
        {"already marked: that mark", "vtl_app_at_1", "r2", marked},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commands->prepare_refresh(c.access_token, c.request_id)->get<StoredSession>(), c.expected)
            << c.name;
        EXPECT_EQ(commands->get()->get<StoredSession>(), c.expected) << c.name;
    }
    EXPECT_EQ(*entry(session_entry), stored_text(marked));
}

TEST_F(SessionTest, update_user_writes_only_the_same_accounts_user_and_keeps_the_mark) {
    // An update cannot create a session: the answer is null and no entry appears.
    EXPECT_EQ(*commands->update_user("u1", "{}"), Json(nullptr));
    EXPECT_EQ(entry(session_entry), std::nullopt);

    StoredSession stored = session_of("u1");
    stored.refresh_request_id = "r1";
    ASSERT_TRUE(commands->store(stored));
    // Another account's update also answers null, the same as one that writes, so only the stored
    // entry tells the two apart.
    EXPECT_EQ(*commands->update_user("u2", R"({"authUserId":"u2"})"), Json(nullptr));
    EXPECT_EQ(*entry(session_entry), stored_text(stored));

    // The text is stored as given, without being parsed, and the mark "r1" set above survives the
    // write.
    EXPECT_EQ(*commands->update_user("u1", "not parsed"), Json(nullptr));
    stored.user_json = "not parsed";
    EXPECT_EQ(*entry(session_entry), stored_text(stored));
}

TEST_F(SessionTest, a_damaged_entry_fails_reads_but_store_and_clear_replace_it) {
    // The entry is valid JSON but lacks required keys, so the commands that read it first must
    // fail. Storing does not depend on the old content and replaces it.
    put_entry(session_entry, R"({"accessToken":"a"})");
    EXPECT_FALSE(commands->get());
    EXPECT_FALSE(commands->prepare_refresh("a", "r"));
    ASSERT_TRUE(commands->store(session_of("u1")));
    EXPECT_EQ(*commands->get(), Json(session_of("u1")));
}

TEST_F(SessionTest, poisoned_with_an_invalid_session_refuses_reads_until_store_or_clear) {
    // Well formed, but its user is not that of account u1, so it parses and yet fails the validity
    // check.
    StoredSession invalid = session_of("u1");
    invalid.user_json = R"({"authUserId":"someone-else"})";
    // Goes through both ways out of the poisoned state, starting each time from the same invalid
    // session.
    for (const bool end_by_store : {true, false}) {
        SCOPED_TRACE(end_by_store ? "store" : "clear");
        ASSERT_TRUE(commands->store(invalid));
        poison();
        // The arguments match the stored token and account, so a refusal can only come from the
        // validity check. The calls run one after another, which also shows that a refusal does
        // not lift the poison for the next one.
        const Result<Json> reads[] = {
            commands->get(),
            commands->prepare_refresh("vtl_app_at_1", "r1"),
            commands->replace("vtl_app_rt_1", std::nullopt, session_of("u1", "2")),
            commands->update_user("u1", "{}"),
        };
        for (const auto& read : reads) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), "session_invalid");
        }
        EXPECT_EQ(*entry(session_entry), stored_text(invalid)); // nothing written
        // The pending sign-in takes no lock.
        EXPECT_TRUE(commands->pending_store({"s", "v", 1}));

        ASSERT_TRUE(end_by_store ? commands->store(invalid) : commands->clear());
        // Even an invalid session, once stored by the page, is read again.
        ASSERT_TRUE(commands->get());
    }
}

TEST_F(SessionTest, poisoned_with_a_valid_or_no_session_proceeds_and_stops_checking) {
    // First with nothing stored: an absent session counts as acceptable, so the read goes ahead.
    poison();
    EXPECT_EQ(*commands->get(), Json(nullptr));

    ASSERT_TRUE(commands->store(session_of("u1")));
    // Poisoned a second time because the read above has already ended the first poisoning.
    poison();
    EXPECT_EQ(*commands->get(), Json(session_of("u1")));
    // A write the check would refuse now goes through: the flag is gone.
    put_entry(session_entry, stored_text(StoredSession{"x", "y", "u1", "{}", std::nullopt}));
    EXPECT_TRUE(commands->get());
}

TEST_F(SessionTest, the_lock_file_is_private_and_empty) {
    // One read is enough for the lock directory and its file to exist.
    ASSERT_TRUE(commands->get());
    const fs::path dir = root / "data" / "app";
    struct stat info {};
    ASSERT_EQ(::stat((dir / "session.lock").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions to
    // compare.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Another process takes the lock, signals, and holds it until told to go
// (or for hold_ms); it writes `writes` as the session before releasing.
struct Holder {
    // Child that finish must wait for; its exit code tells how the holder fared.
    pid_t pid;
    int go; // write end: closing it lets the holder go
};

class SessionLockAcrossProcesses : public SessionTest {
  protected:
    // Returns only once the child has the lock. The child sends a byte over `ready` after locking,
    // then blocks on `go`; closing the returned descriptor lets it write and exit.
    Holder hold_lock(std::optional<StoredSession> writes) {
        int ready[2], go[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(go), 0);
        const pid_t pid = ::fork();
        // Each side closes the pipe ends it does not use. This is essential for the child's copy
        // of go[1]: while it stayed open, the read on go[0] would not see the end of the pipe and
        // the child would hang.
        if (pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            // A lock object of its own, so that the two processes meet only at the lock file.
            SessionLock own;
            auto guard = lock_desktop_session(own, {root / "data" / "app"}, *secrets(), Revalidate::Yes);
            if (!guard)
                ::_exit(1);
            (void)::write(ready[1], "x", 1);
            // Blocks until the parent's write end is closed, then returns without data; the byte
            // itself is not used.
            char byte;
            (void)::read(go[0], &byte, 1);
            // Written while the guard is still held, so that whoever waits for the lock finds this
            // session. `_exit` runs no destructors, so the lock is given up when the process ends.
            // Exit code 1 means the lock was not obtained, 2 that the write failed.
            if (writes && !secrets()->set(session_entry, stored_text(*writes)))
                ::_exit(2);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char byte;
        // If the child exits without locking, its end of the pipe closes and this read returns 0,
        // so the test fails here instead of waiting forever.
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        return {pid, go[1]};
    }

    // Blocks until the child has ended, so `go` must be closed first or be about to be closed by
    // another thread. Gives -1 when the child did not exit normally.
    static int finish(const Holder& holder) {
        int status = 0;
        ::waitpid(holder.pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(SessionLockAcrossProcesses, a_second_process_waits_for_the_holder) {
    // The lock is already held when this returns, so the read below has to wait.
    const Holder holder = hold_lock(session_of("u1"));
    // The holder lets go shortly after this process starts waiting; the read
    // must see what it wrote before releasing.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(holder.go);
    });
    auto read = commands->get();
    // Joined before the holder is checked, because the thread refers to the local holder.
    release.join();
    EXPECT_EQ(finish(holder), 0);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, Json(session_of("u1")));
}

TEST_F(SessionLockAcrossProcesses, waiting_past_the_bound_fails_with_a_plain_text) {
    const Holder holder = hold_lock(std::nullopt);
    // Gives up after 150 ms while the holder is still waiting to be let go. It shares the
    // fixture's lock object, so the last read also shows that a timed-out attempt leaves that
    // object usable.
    auto impatient = make_commands(lock, std::chrono::milliseconds(150));
    auto read = impatient->get();
    ::close(holder.go);
    EXPECT_EQ(finish(holder), 0);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("in use by another window or copy"), std::string::npos) << read.error();
    // Nothing is left held: the next command goes through.
    EXPECT_TRUE(commands->get());
}

TEST(SessionCommandDispatch, bodies_decode_records_and_an_omitted_session_deletes_on_match) {
    TempDir temp;
    const fs::path root = temp.path();
    SessionLock lock;
    DesktopCommands commands;
    ASSERT_TRUE(register_session_command_bodies(
        commands,
        std::make_shared<DesktopSessionCommands>(make_secret_store(secret_backend::File{root / "s"}), lock,
                                                 SessionLockOptions{root / "d"})));
    // The caller's window label in each call below has to be that of this app context.
    AppContext context;
    context.window.label = "main";
    auto app = AppBuilder().build_headless(std::move(context));
    ASSERT_TRUE(app) << app.error();
    // The command table is moved from here, so every registration has to come before this line.
    auto shared = std::make_shared<const DesktopCommands>(std::move(commands));
    // Sends one command and hands back its result. The answer is dereferenced right after the
    // dispatch, so the callback must have run before that call returns.
    auto call = [&](std::string name, Json payload) {
        std::optional<Result<Json>> answer;
        IpcCall ipc;
        ipc.command = std::move(name);
        ipc.payload.json = std::move(payload);
        ipc.caller.window_label = "main";
        dispatch_desktop_command(shared, **app, std::move(ipc),
                                 [&](Result<Json> r) { answer = std::move(r); });
        return std::move(*answer);
    };
    const Json session = session_of("u1");
    EXPECT_EQ(*call("desktop_session_store", {{"session", session}}), Json(nullptr));
    // A number where a string belongs fails while the argument is decoded, and the message names
    // both the argument and the command.
    auto bad = call("desktop_session_store", {{"session", {{"accessToken", 1}}}});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().starts_with("invalid args `session` for command `desktop_session_store`"))
        << bad.error();

    // The omitted session means delete, and the omitted mark matches the unmarked session stored
    // above.
    EXPECT_EQ(*call("desktop_session_replace", {{"expectedRefreshToken", "vtl_app_rt_1"}}), Json(nullptr));
    EXPECT_EQ(*call("desktop_session_get", Json::object()), Json(nullptr));

    EXPECT_EQ(*call("desktop_pending_auth_store",
                    {{"pending", {{"state", "s"}, {"codeVerifier", "v"}, {"createdAt", 5}}}}),
              Json(nullptr));
    EXPECT_EQ(*call("desktop_pending_auth_get", Json::object()),
              (Json{{"state", "s"}, {"codeVerifier", "v"}, {"createdAt", 5}}));
}

} // namespace
