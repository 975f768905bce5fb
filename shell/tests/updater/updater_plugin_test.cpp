/*
 * Drives the updater plugin's commands from check to install against a loopback server that serves
 * both the manifest and the release. A check yields a resource id, which the later commands take
 * to find the same update. The server's answers are built from fixture members at request time, so
 * a test sets those members first and then calls the plugin. Refused updates are checked twice: by
 * the error code, and by the program file still holding its old text.
 */
#include "framework/plugins/resources/resources_plugin.hpp"
#include "framework/plugins/updater/updater_plugin.hpp"
#include "loopback_server.hpp"
#include "minisign_fixture.hpp"
#include "plugin_harness.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vt {
namespace {

using testing::call_plugin;
using testing::http_answer;
using updater::testing::MinisignFixture;
namespace fs = std::filesystem;

// Keeps events in the order they were emitted, so a test can check the first and last. The lock
// lets emit be called from more than one thread.
struct RecordingSink final : EventSink {
    std::mutex mutex;
    std::vector<std::pair<std::string, Json>> events;
    void emit(const std::string& event, const Json& payload) override {
        std::lock_guard lock(mutex);
        events.emplace_back(event, payload);
    }
};

// Member order matters: the server's handler reads the strings declared above it, and the plugin
// takes the server's URL, the key and the program path when it is built. Destruction runs in
// reverse, so the plugin goes before the server, and the server before those strings.
class UpdaterCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the permissions are set.
        std::ofstream(program) << "installed 1.1.29";
        fs::permissions(program, fs::perms(0755));
        // These 13 bytes are the same text as served_release, so by default the download matches
        // its signature.
        signed_bytes = {'r', 'e', 'l', 'e', 'a', 's', 'e', ' ', '1', '.', '2', '.', '0'};
        // The whole multi-line signature text is wrapped in base64 to travel as one manifest
        // string. The public key is handed to the plugin in the same form.
        signature =
            updater::testing::base64(fixture.sign(key, signed_bytes, MinisignFixture::Format::Prehashed));
    }

    // The key under platforms has to equal the target string given to the plugin, here
    // linux-x86_64.
    std::string manifest(const std::string& version) const {
        return Json{
            {"version", version},
            {"notes", "Faster sync"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{"linux-x86_64", {{"url", server.url("/release")}, {"signature", signature}}}}}}
            .dump();
    }

    MinisignFixture fixture;
    updater::testing::MinisignKey key = fixture.make_key("release");
    fs::path program = fixture.dir() / "vantrel";
    std::vector<std::uint8_t> signed_bytes;
    std::string signature;
    std::string offered_version = "1.2.0";
    std::string served_release = "release 1.2.0";

    // The handler captures this and reads the members on each request, so a changed version, body
    // or signature shows up in the next answer without a restart.
    testing::LoopbackServer server{[this](const testing::ReceivedRequest& request) {
        if (request.path == "/desktop-updates/latest.json")
            return http_answer(200, "OK", manifest(offered_version));
        if (request.path == "/release")
            return http_answer(200, "OK", served_release);
        return http_answer(404, "Not Found", "");
    }};
    std::shared_ptr<testing::ThreadRuntime> runtime = std::make_shared<testing::ThreadRuntime>();
    std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
    std::shared_ptr<RecordingSink> events = std::make_shared<RecordingSink>();
    UpdaterPlugin plugin{{runtime,
                          resources,
                          events,
                          "1.1.29",
                          {server.url("/desktop-updates/latest.json")},
                          updater::testing::base64(key.public_key),
                          "linux-x86_64",
                          program}};
};

TEST_F(UpdaterCommands, check_download_and_install_replace_the_program) {
    auto update = call_plugin(plugin, "check", Json::object());
    ASSERT_TRUE(update) << update.error();
    EXPECT_EQ((*update)["version"], "1.2.0");
    EXPECT_EQ((*update)["currentVersion"], "1.1.29");
    EXPECT_EQ((*update)["body"], "Faster sync");
    EXPECT_EQ((*update)["date"], "2026-12-01T10:00:00Z");

    const Json rid = (*update)["rid"];
    ASSERT_TRUE(call_plugin(plugin, "download", {{"rid", rid}}));
    // The channel name ends in the resource id, so listeners can tell one update's download from
    // another's.
    const std::string channel = "vantrel:updater-download:" + std::to_string(rid.get<int>());
    std::vector<std::string> kinds;
    std::size_t counted = 0;
    for (const auto& [event, payload] : events->events) {
        EXPECT_EQ(event, channel);
        kinds.push_back(payload["event"]);
        if (payload["event"] == "Started") {
            EXPECT_EQ(payload["data"]["contentLength"], 13);
        }
        // The body may arrive in any number of chunks, so their lengths are summed: 13 in total,
        // the same as contentLength.
        if (payload["event"] == "Progress")
            counted += payload["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(kinds.front(), "Started");
    EXPECT_EQ(kinds.back(), "Finished");
    EXPECT_EQ(counted, 13u);

    auto installed = call_plugin(plugin, "install", {{"rid", rid}});
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(updater::testing::read_file(program), "release 1.2.0");

    // This plugin shares the updater's resource table, so closing the id here drops the update
    // there too, and the second install fails although the first one worked.
    ResourcesPlugin resources_plugin(resources);
    auto closed = call_plugin(resources_plugin, "close", {{"rid", rid}});
    EXPECT_TRUE(closed) << closed.error();
    EXPECT_FALSE(call_plugin(plugin, "install", {{"rid", rid}}));
}

TEST_F(UpdaterCommands, downloaded_bytes_that_differ_from_the_signed_ones_are_never_installed) {
    // The manifest still carries the signature over the 13 original bytes. The check succeeds
    // because it doesn't fetch the release, and the mismatch only shows once the download is
    // verified.
    served_release = "release 1.2.0 with a backdoor";
    auto update = call_plugin(plugin, "check", Json::object());
    ASSERT_TRUE(update) << update.error();
    auto installed = call_plugin(plugin, "download_and_install", {{"rid", (*update)["rid"]}});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "update_signature_invalid");
    EXPECT_EQ(updater::testing::read_file(program), "installed 1.1.29");
}

// Whoever serves the manifest offers an older release, validly signed, as
// a newer version; its signed trusted comment names what it really is.
TEST_F(UpdaterCommands, a_validly_signed_older_release_offered_as_newer_is_never_installed) {
    // The served bytes and the signature agree here, so the signature check passes. The refusal
    // comes from the version:1.1.0 field in the trusted comment, set against the 1.2.0 that
    // offered_version still puts in the manifest.
    served_release = "release 1.1.0";
    signature = updater::testing::base64(
        fixture.sign(key, std::vector<std::uint8_t>(served_release.begin(), served_release.end()),
                     MinisignFixture::Format::Prehashed, "timestamp:1700000000\tversion:1.1.0"));
    auto update = call_plugin(plugin, "check", Json::object());
    ASSERT_TRUE(update) << update.error();
    auto installed = call_plugin(plugin, "download_and_install", {{"rid", (*update)["rid"]}});
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "update_release_mismatch: the signed release is version 1.1.0, not 1.2.0");
    EXPECT_EQ(updater::testing::read_file(program), "installed 1.1.29");
}

TEST_F(UpdaterCommands, no_greater_version_offers_nothing_and_install_needs_a_download) {
    // An offer equal to the running version isn't greater, so the check succeeds with null rather
    // than failing.
    offered_version = "1.1.29";
    EXPECT_EQ(call_plugin(plugin, "check", Json::object()).value(), nullptr);

    offered_version = "1.2.0";
    auto update = call_plugin(plugin, "check", Json::object());
    ASSERT_TRUE(update);
    // The id from a check alone isn't enough: install needs the bytes that download stores, and
    // without them it leaves the program as it was.
    EXPECT_EQ(call_plugin(plugin, "install", {{"rid", (*update)["rid"]}}).error(), "update_not_downloaded");
    EXPECT_EQ(updater::testing::read_file(program), "installed 1.1.29");
}

// The server offers 1.2.0 here as well, yet the check returns an error, not the null that means
// nothing newer, so a caller can tell the two apart.
TEST_F(UpdaterCommands, a_build_without_a_key_offers_nothing) {
    UpdaterPlugin keyless{{runtime,
                           resources,
                           events,
                           "1.1.29",
                           {server.url("/desktop-updates/latest.json")},
                           "",
                           "linux-x86_64",
                           program}};
    EXPECT_EQ(call_plugin(keyless, "check", Json::object()).error(), "update_public_key_missing");
}

} // namespace
} // namespace vt
