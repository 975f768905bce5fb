/*
 * Checks the PBKDF2-SHA256 derivation on two paths: by direct calls compared with known bytes, and
 * through the desktop command, which takes a JSON request and answers in base64. The command tests
 * build a headless app on a queued runtime, dispatch a call and then run the pool, so the answer
 * is there before it is examined. Both paths share one vector of 310000 iterations, so if only the
 * command test fails, look at its decoding or encoding before the derivation.
 */
#include "lib/local_mode_key.hpp"

#include "framework/app.hpp"
#include "lib/dispatch.hpp"

#include "queued_runtime.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace vt;
using vt::testing::QueuedRuntime;

namespace {

// Writes two digits per byte, high half first: 0xbe becomes "be", so 64 bytes compare with 128
// characters.
std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (auto byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The command test sends these same bytes as base64, "AAECAwQFBgcICQoLDA0ODw==".
const std::vector<std::uint8_t> sixteen_byte_salt{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The page's own derivation (WebCrypto's PBKDF2, here as Node's) gives the
// same bytes: the stored verifier and every sealed value depend on it.
constexpr const char* stored_format_bytes =
    "beae9baacaff2e01665d454db06685a11c0afe751ec37b0c0555bbc343dd622a"
    "a23c8f007dfec107438495604bcc1dc981d0abf999acd0881e9c853af7849a6f";

} // namespace

TEST(LocalModeKey, pbkdf2_sha256_gives_the_known_bytes) {
    struct Case {
        std::string_view password;
        std::vector<std::uint8_t> salt;
        std::uint32_t iterations;
        std::size_t length;
        std::string_view expected;
    };
    // SHA-256 yields 32 bytes per block, so 64 needs two full blocks and 40 needs one block plus 8
    // bytes of the next.
    const Case cases[] = {
        // RFC 7914, section 11.
        {"passwd", bytes_of("salt"), 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", bytes_of("NaCl"), 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        // A length that ends inside a block, and a password in UTF-8.
        {"p\xc3\xa4ssw\xc3\xb6rd \xe5\xaf\x86\xe7\xa0\x81", bytes_of("salt"), 1000, 40,
         "f44e1f9a8f539e6dce334ff839d33544967e72cf38ae27ffdae8917137d27f1a1983a19c71dd3972"},
        {"benchmark password", sixteen_byte_salt, 310000, 64, stored_format_bytes},
    };
    for (const auto& c : cases) {
        auto derived = derive_pbkdf2_sha256(c.password, c.salt, c.iterations, c.length);
        // Stops the test before a failed result is dereferenced below.
        ASSERT_TRUE(derived) << derived.error();
        ASSERT_EQ(derived->size(), c.length);
        EXPECT_EQ(hex(*derived), c.expected) << c.password;
    }
}

// PBKDF2 computes its blocks independently and the length only cuts the last one, so asking for
// fewer bytes must not change the ones returned.
TEST(LocalModeKey, a_short_length_is_the_start_of_the_longer_one) {
    auto forty = derive_pbkdf2_sha256("password", bytes_of("salt"), 1000, 40);
    auto sixty_four = derive_pbkdf2_sha256("password", bytes_of("salt"), 1000, 64);
    ASSERT_TRUE(forty && sixty_four);
    EXPECT_EQ(hex(*forty), hex(std::span(*sixty_four).first(40)));
}

// Both zeros must come back as an error, not as an empty or unstretched key.
TEST(LocalModeKey, refuses_no_length_and_no_iterations) {
    EXPECT_FALSE(derive_pbkdf2_sha256("password", bytes_of("salt"), 1, 0));
    EXPECT_FALSE(derive_pbkdf2_sha256("password", bytes_of("salt"), 0, 64));
}

namespace {

class LocalModeKeyCommand : public ::testing::Test {
  protected:
    // The window label set here is the one derive() names as its caller. The command has to be
    // registered before any dispatch.
    void SetUp() override {
        AppContext context;
        context.identity = {"Vantrel", "1.1.29", "app.vantrel.desktop"};
        context.window.label = "main";
        auto built = AppBuilder(runtime).build_headless(std::move(context));
        ASSERT_TRUE(built) << built.error();
        app = std::move(*built);
        auto registered = register_local_mode_key_command_body(*commands);
        ASSERT_TRUE(registered) << registered.error();
    }

    // The two layers of the return value mean different things: an empty optional says no reply
    // was delivered, while the Result inside says whether the command succeeded. Refused requests
    // also arrive through the reply, so dispatch is expected to return true for them too.
    std::optional<Result<Json>> derive(Json request) {
        IpcCall call;
        call.command = "desktop_derive_local_mode_key";
        call.payload.json = {{"request", std::move(request)}};
        call.caller.window_label = "main";
        std::optional<Result<Json>> answer;
        EXPECT_TRUE(dispatch_desktop_command(commands, *app, std::move(call),
                                             [&](Result<Json> result) { answer = std::move(result); }));
        // The reply writes to a local variable by reference, so the queued work has to run before
        // this method returns.
        runtime->run_pool();
        return answer;
    }

    // Members are destroyed in reverse order, so the app goes first, while the fixture still holds
    // the commands and the runtime.
    std::shared_ptr<QueuedRuntime> runtime = std::make_shared<QueuedRuntime>();
    std::shared_ptr<DesktopCommands> commands = std::make_shared<DesktopCommands>();
    std::unique_ptr<App> app;
};

} // namespace

TEST_F(LocalModeKeyCommand, answers_the_derived_bytes_in_base64) {
    // The request names no length; the answer is the full 64 bytes, which take 88 base64
    // characters.
    auto answer = derive({{"password", "benchmark password"}, {"saltBase64", "AAECAwQFBgcICQoLDA0ODw=="}, {"iterations", 310000}});
    ASSERT_TRUE(answer && *answer) << (answer ? answer->error() : "no answer");
    EXPECT_EQ(answer->value(), "vq6bqsr/LgFmXUVNsGaFoRwK/nUew3sMBVW7w0PdYiqiPI8Aff7BB0OElWBLzB3JgdCr+Zms0IgenIU694Sabw==");
}

TEST_F(LocalModeKeyCommand, refuses_malformed_requests) {
    // Each object breaks one rule: a missing or mistyped field, a salt without its padding, or an
    // iteration count that is zero, negative, fractional, too large or a string.
    const Json refused[] = {
        {{"saltBase64", "c2FsdA=="}, {"iterations", 1}},
        {{"password", 7}, {"saltBase64", "c2FsdA=="}, {"iterations", 1}},
        {{"password", "p"}, {"iterations", 1}},
        {{"password", "p"}, {"saltBase64", "c2FsdA"}, {"iterations", 1}},
        {{"password", "p"}, {"saltBase64", "c2FsdA=="}, {"iterations", 0}},
        {{"password", "p"}, {"saltBase64", "c2FsdA=="}, {"iterations", -5}},
        {{"password", "p"}, {"saltBase64", "c2FsdA=="}, {"iterations", 1.5}},
        {{"password", "p"}, {"saltBase64", "c2FsdA=="}, {"iterations", 10'000'001}},
        {{"password", "p"}, {"saltBase64", "c2FsdA=="}, {"iterations", "1000"}},
        "not an object",
    };
    for (const auto& request : refused) {
        auto answer = derive(request);
        // First that a reply came at all, then that the reply is an error.
        ASSERT_TRUE(answer) << request.dump();
        ASSERT_FALSE(*answer) << request.dump();
        EXPECT_NE(answer->error().find("invalid args `request` for command `desktop_derive_local_mode_key`"),
                  std::string::npos)
            << answer->error();
    }
}
