/*
 * Checks how a call from the page becomes an answer: the command is looked up by name, its
 * arguments are decoded, and a registered body runs and answers through a callback. The fixture
 * builds an application without a real window on a runtime whose pool runs only when a test says
 * so, which makes the difference between immediate and queued answers visible. Tests put their
 * bodies into a DesktopCommands object and assign it to commands before they dispatch. Much of the
 * file pins exact error texts, since the page receives them as they are.
 */
#include "lib/dispatch.hpp"

#include "framework/app.hpp"
#include "framework/window.hpp"

#include "queued_runtime.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace vt;
using vt::testing::QueuedRuntime;

namespace {

// handled tells whether the name was recognised; an empty answer means that the callback has not
// run, which is different from an answer that holds an error.
struct Dispatched {
    bool handled = false;
    std::optional<Result<Json>> answer;
};

// The calls the page of window "main" makes.
IpcCall call_from_main(const std::string& name, Json payload = Json::object()) {
    IpcCall call;
    call.command = name;
    call.payload.json = std::move(payload);
    call.caller.window_label = "main";
    return call;
}

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppContext context;
        context.identity = {"Vantrel", "1.1.29", "app.vantrel.desktop"};
        context.window.label = "main";
        AppBuilder builder(runtime_handle);
        auto built = builder.build_headless(std::move(context));
        // A fatal failure in SetUp keeps the test body from running, so tests can use app without
        // checking it.
        ASSERT_TRUE(built) << built.error();
        app = std::move(*built);
    }

    Dispatched dispatch(const std::string& name, Json payload = Json::object()) {
        return dispatch(call_from_main(name, std::move(payload)));
    }

    Dispatched dispatch(IpcCall call) {
        // Shared with the callback, because a queued command can call it after this function has
        // returned.
        auto out = std::make_shared<Dispatched>();
        out->handled = dispatch_desktop_command(commands, *app, std::move(call),
                                                [out](Result<Json> result) { out->answer = std::move(result); });
        return *out; // the answer of an async command is not in this copy
    }

    // Dispatches and runs the pool, for tests about the answer only.
    std::optional<Result<Json>> settle(const std::string& name, Json payload) {
        // Captured by reference, which works only because the pool is run before this function
        // returns. Immediate commands have answered by then, so the helper suits both kinds.
        std::optional<Result<Json>> answer;
        EXPECT_TRUE(dispatch_desktop_command(commands, *app, call_from_main(name, std::move(payload)),
                                             [&](Result<Json> result) { answer = std::move(result); }));
        runtime.run_pool();
        return answer;
    }

    // Registers a body that echoes what it decoded.
    void echo(const std::string& name) {
        // The current table is const, so a copy is extended and put in its place. Bodies from
        // earlier calls to echo are kept, which lets a test register several.
        auto mutable_commands = std::make_shared<DesktopCommands>(*commands);
        ASSERT_TRUE(mutable_commands->register_body(
            name, [this](const CommandArgs& args, const CommandContext&) -> Result<Json> {
                // Counts the runs so that a test can show that rejected arguments never reached
                // the body.
                ++body_runs;
                Json decoded = Json::object();
                for (const char* key : {"session", "expectedRefreshToken", "expectedRequestId", "files",
                                        "locale", "enabledActions", "accessToken", "requestId"}) {
                    // Keys without a value are left out of the echo, so the answer shows which
                    // arguments counted as present.
                    if (const Json* value = args.json(key))
                        decoded[key] = *value;
                }
                return decoded;
            }));
        commands = mutable_commands;
    }

    std::shared_ptr<const DesktopCommands> commands = std::make_shared<DesktopCommands>();
    std::shared_ptr<QueuedRuntime> runtime_handle = std::make_shared<QueuedRuntime>();
    // Bound to the object behind runtime_handle, so it must be declared after it. app comes later
    // still and is destroyed before the runtime it was built on.
    QueuedRuntime& runtime = *runtime_handle;
    std::unique_ptr<App> app;
    int body_runs = 0;
};

} // namespace

TEST_F(DispatchTest, names_match_exactly) {
    EXPECT_TRUE(dispatch("desktop_session_get").handled);
    // Near misses: other capitals, spaces around the name, a missing last letter, a line break at
    // the end. None is corrected to a known command, and the callback stays unused, so the caller
    // can still pass the call on.
    for (const char* name :
         {"Desktop_session_get", "DESKTOP_SESSION_GET", "desktop_session_get ", " desktop_session_get",
          "desktop_session_ge", "desktop_session_get\n", "plugin:sql|select", ""}) {
        const auto result = dispatch(name);
        EXPECT_FALSE(result.handled) << '"' << name << '"';
        EXPECT_FALSE(result.answer);
    }
}

TEST_F(DispatchTest, table_holds_the_twenty_seven_commands) {
    const auto table = desktop_command_table();
    ASSERT_EQ(table.size(), 27u);
    // Compares addresses, not names: if two entries shared a name, the lookup would return one of
    // them for both and this would fail.
    for (const auto& spec : table)
        EXPECT_EQ(find_desktop_command(spec.name), &spec);
}

// A known name without a registered body still counts as handled and answers with an error, so the
// page is not left waiting.
TEST_F(DispatchTest, commands_without_a_body_answer_command_unavailable) {
    const auto sync = dispatch("desktop_session_get");
    ASSERT_TRUE(sync.answer);
    EXPECT_EQ(sync.answer->error(), "command_unavailable");
}

TEST_F(DispatchTest, missing_required_key_names_key_and_command) {
    echo("desktop_session_store");
    const auto result = dispatch("desktop_session_store", {{"other", 1}});
    ASSERT_TRUE(result.answer);
    ASSERT_FALSE(*result.answer);
    // The key is named twice: once in the common prefix for argument errors and once in the text
    // of the decoder.
    EXPECT_EQ(result.answer->error(), "invalid args `session` for command `desktop_session_store`: "
                                      "command desktop_session_store missing required key session");
    EXPECT_EQ(body_runs, 0);
}

TEST_F(DispatchTest, wrong_json_types_are_rejected_with_the_decoder_message) {
    echo("desktop_set_menu_enabled");
    echo("desktop_session_store");
    echo("desktop_restore_config_files");
    struct Case {
        const char* command;
        Json payload;
        const char* error;
    };
    // The rows differ in depth: a string instead of a list, a wrong element inside a list, null
    // for a required map, and a wrong optional key next to a valid one. The third shows that null
    // gets the type message, not the one for a missing key.
    const Case cases[] = {
        {"desktop_set_menu_enabled",
         {{"enabledActions", "check-updates"}},
         "invalid args `enabledActions` for command `desktop_set_menu_enabled`: invalid type: string "
         "\"check-updates\", "
         "expected a sequence of strings"},
        {"desktop_set_menu_enabled",
         {{"enabledActions", {"a", 1}}},
         "invalid args `enabledActions` for command `desktop_set_menu_enabled`: invalid type: integer `1`, "
         "expected a "
         "string"},
        {"desktop_session_store",
         {{"session", nullptr}},
         "invalid args `session` for command `desktop_session_store`: invalid type: null, expected a map"},
        {"desktop_restore_config_files",
         {{"files", Json::array()}, {"locale", 5}},
         "invalid args `locale` for command `desktop_restore_config_files`: invalid type: integer `5`, "
         "expected a "
         "string"},
    };
    for (const auto& c : cases) {
        // The pool is run too, so a row may name an immediate or a queued command.
        const auto answer = settle(c.command, c.payload);
        ASSERT_TRUE(answer) << c.command;
        ASSERT_FALSE(*answer) << c.command;
        EXPECT_EQ(answer->error(), c.error);
    }
    EXPECT_EQ(body_runs, 0);
}

TEST_F(DispatchTest, bytes_payload_to_a_keyed_command_is_rejected) {
    // No body is registered for this command, yet the answer is about its arguments: they are
    // checked before a missing body is reported.
    IpcCall call = call_from_main("desktop_set_menu_locale");
    call.payload.is_bytes = true;
    call.payload.bytes = {1, 2, 3};
    const auto result = dispatch(std::move(call));
    ASSERT_TRUE(result.answer);
    EXPECT_EQ(result.answer->error(),
              "invalid args `locale` for command `desktop_set_menu_locale`: command "
              "desktop_set_menu_locale expected a value for key locale but the IPC call "
              "used a bytes payload");
}

TEST_F(DispatchTest, optional_keys_absent_or_null_give_no_value_and_extra_keys_are_ignored) {
    echo("desktop_session_replace");
    // An optional key set to null must give the same result as one that is absent, so both
    // payloads echo only the token. The session key is optional here, although
    // desktop_session_store requires it.
    for (const Json& payload :
         {Json{{"expectedRefreshToken", "vtx_app_rt_1"}}, Json{{"expectedRefreshToken", "vtx_app_rt_1"},
                                                               {"expectedRequestId", nullptr},
                                                               {"session", nullptr},
                                                               {"unknown", 1}}}) {
        const auto result = dispatch("desktop_session_replace", payload);
        ASSERT_TRUE(result.answer);
        ASSERT_TRUE(*result.answer) << result.answer->error();
        EXPECT_EQ(**result.answer, (Json{{"expectedRefreshToken", "vtx_app_rt_1"}}));
    }
}

TEST_F(DispatchTest, restore_to_home_requires_locale_while_restore_does_not) {
    echo("desktop_restore_config_files");
    echo("desktop_restore_config_files_to_home");
    // The same files go to both commands and neither call has a locale, so the different outcomes
    // come from the commands' own lists of required keys.
    const Json files = Json::array({{{"path", ".x/config"}, {"bytes", {1}}}});
    const auto plain = settle("desktop_restore_config_files", {{"files", files}});
    const auto to_home = settle("desktop_restore_config_files_to_home", {{"files", files}});
    ASSERT_TRUE(plain && to_home);
    EXPECT_TRUE(*plain);
    ASSERT_FALSE(*to_home);
    EXPECT_EQ(to_home->error(),
              "invalid args `locale` for command `desktop_restore_config_files_to_home`: command "
              "desktop_restore_config_files_to_home missing required key locale");
}

TEST_F(DispatchTest, async_commands_are_answered_later_on_the_pool) {
    std::optional<Result<Json>> answer;
    const bool handled = dispatch_desktop_command(commands, *app, call_from_main("desktop_local_proxy_port"),
                                                  [&](Result<Json> r) { answer = std::move(r); });
    EXPECT_TRUE(handled);
    // The call was accepted but only queued: one task waits in the pool and no answer exists until
    // run_pool.
    EXPECT_FALSE(answer);
    ASSERT_EQ(runtime.pool.size(), 1u);
    runtime.run_pool();
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    // No body is registered here either, but this command answers with its own text instead of
    // command_unavailable.
    EXPECT_EQ(answer->error(), "Local service unavailable");
}

TEST_F(DispatchTest, sync_commands_answer_before_returning) {
    echo("desktop_set_menu_locale");
    const auto result = dispatch("desktop_set_menu_locale", {{"locale", "fr"}});
    // The answer is there although run_pool was not called, and nothing was queued.
    EXPECT_TRUE(runtime.pool.empty());
    ASSERT_TRUE(result.answer);
    EXPECT_EQ(**result.answer, (Json{{"locale", "fr"}}));
}

namespace {
struct Pending {
    std::string state;
    std::int64_t created_at = 0;
};
// Found by the JSON library through the namespace of Pending, so it has to stay beside that type.
// at() throws on a missing key, and the message names the key, which the test below looks for.
void from_json(const Json& json, Pending& pending) {
    json.at("state").get_to(pending.state);
    json.at("createdAt").get_to(pending.created_at);
}
} // namespace

TEST_F(DispatchTest, record_fields_are_reported_in_the_same_form) {
    auto typed = std::make_shared<DesktopCommands>();
    ASSERT_TRUE(typed->register_body("desktop_pending_auth_store",
                                     [](const CommandArgs& args, const CommandContext&) -> Result<Json> {
                                         // record decodes the whole argument into the type. On
                                         // failure its error is already in the common form, so the
                                         // body passes it on unchanged.
                                         auto pending = args.record<Pending>("pending");
                                         if (!pending)
                                             return fail(pending.error());
                                         return Json((*pending)->state);
                                     }));
    EXPECT_FALSE(typed->register_body("desktop_nothing", {}));
    commands = typed;

    const auto good =
        dispatch("desktop_pending_auth_store", {{"pending", {{"state", "s"}, {"createdAt", 1}}}});
    ASSERT_TRUE(good.answer && *good.answer);
    EXPECT_EQ(**good.answer, "s");

    // createdAt is missing, so decoding fails inside the record. The start of the message is
    // checked exactly, but for the library's own wording only the key's name is.
    const auto bad = dispatch("desktop_pending_auth_store", {{"pending", {{"state", "s"}}}});
    ASSERT_TRUE(bad.answer);
    ASSERT_FALSE(*bad.answer);
    EXPECT_TRUE(
        bad.answer->error().starts_with("invalid args `pending` for command `desktop_pending_auth_store`: "))
        << bad.answer->error();
    EXPECT_NE(bad.answer->error().find("createdAt"), std::string::npos) << bad.answer->error();
}

TEST_F(DispatchTest, a_throwing_body_answers_the_internal_error_not_its_exception_text) {
    auto throwing = std::make_shared<DesktopCommands>();
    // Both payloads are valid for their commands, so the calls get past the argument checks and
    // reach the body that throws. The page must get a fixed code, because exception texts are
    // internal details.
    for (const char* name : {"desktop_scan_config_files", "desktop_set_menu_enabled"}) {
        ASSERT_TRUE(throwing->register_body(name, [](const CommandArgs&, const CommandContext&) -> Result<Json> {
            throw std::runtime_error("basic_string::_M_create");
        }));
    }
    commands = throwing;
    for (const auto& [name, payload] : {std::pair{"desktop_scan_config_files", Json::object()},
                                        std::pair{"desktop_set_menu_enabled", Json{{"enabledActions", Json::array()}}}}) {
        const auto answer = settle(name, payload);
        ASSERT_TRUE(answer) << name;
        ASSERT_FALSE(*answer) << name;
        EXPECT_EQ(answer->error(), "desktop_internal_error") << name;
    }
}

TEST_F(DispatchTest, an_async_call_dropped_before_it_ran_answers_the_internal_error) {
    std::optional<Result<Json>> answer;
    ASSERT_TRUE(dispatch_desktop_command(commands, *app, call_from_main("desktop_local_proxy_port"),
                                         [&](Result<Json> r) { answer = std::move(r); }));
    // Clearing destroys the queued task without running it, so the answer has to come from that
    // destruction. Otherwise the page would wait for a reply that never comes.
    runtime.pool.clear(); // as a pool that stopped accepting work drops it
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error(), "desktop_internal_error");
}

TEST_F(DispatchTest, arguments_that_are_not_an_object_get_the_missing_key_text) {
    echo("desktop_session_store");
    // An array, a string and a number have no keys, so they are reported as a missing key and not
    // as a wrong type of payload.
    for (const Json& payload : {Json::array({1, 2}), Json("session"), Json(5)}) {
        const auto result = dispatch("desktop_session_store", payload);
        ASSERT_TRUE(result.answer) << payload;
        ASSERT_FALSE(*result.answer) << payload;
        EXPECT_EQ(result.answer->error(), "invalid args `session` for command `desktop_session_store`: "
                                          "command desktop_session_store missing required key session");
    }
    EXPECT_EQ(body_runs, 0);
}

namespace {
// State that the application keeps and hands out by type; the count shows that the bodies reached
// the same object as the test.
struct Counter {
    int calls = 0;
};
} // namespace

TEST_F(DispatchTest, bodies_receive_the_calling_window_and_the_application_in_both_modes) {
    app->manage(std::make_shared<Counter>());
    auto with_context = std::make_shared<DesktopCommands>();
    // One body serves an immediate and a queued command, so any difference between the answers
    // would come from the way they are run.
    const CommandBody body = [](const CommandArgs&, const CommandContext& context) -> Result<Json> {
        auto counter = context.app.state<Counter>();
        if (!counter)
            return fail("no counter");
        ++counter->calls;
        return Json{{"window", context.window.label()}, {"identifier", context.app.context().identity.identifier}};
    };
    ASSERT_TRUE(with_context->register_body("desktop_set_menu_locale", body));
    ASSERT_TRUE(with_context->register_body("desktop_scan_config_files", body));
    commands = with_context;

    // The label comes from the call and the identifier from the context given in SetUp; the body
    // receives neither as an argument.
    const Json expected{{"window", "main"}, {"identifier", "app.vantrel.desktop"}};
    const auto sync = settle("desktop_set_menu_locale", {{"locale", "fr"}});
    const auto async = settle("desktop_scan_config_files", Json::object());
    ASSERT_TRUE(sync && *sync) << (sync ? sync->error() : "no answer");
    ASSERT_TRUE(async && *async) << (async ? async->error() : "no answer");
    EXPECT_EQ(**sync, expected);
    EXPECT_EQ(**async, expected);
    // One run for each mode, both counted in the one managed object.
    EXPECT_EQ(app->state<Counter>()->calls, 2);
}
