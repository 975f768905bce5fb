/*
 * Drives an IpcRouter with a recording plugin, a recording event sink and a handler for the
 * program's own commands. A routed call carries its command, arguments and caller. Calls to
 * plugins are put to a permission callback backed by the app's capability, other names go to the
 * command handler, and the event commands are served by the router itself, which keeps the handler
 * lists and passes emitted events to the sink. The doubles answer before route returns, so each
 * test reads its Answer straight afterwards and then checks what the doubles recorded.
 */
#include "framework/capability/capability.hpp"
#include "framework/router.hpp"
#include "framework/schemes.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace vt {
namespace {

// Notes each command it is given and answers at once with "from " and its own name, so a test can
// tell both that a plugin was reached and which one.
class RecordingPlugin final : public Plugin {
  public:
    explicit RecordingPlugin(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    void invoke(const std::string& command, IpcCall, IpcReply reply) override {
        commands.push_back(command);
        reply(Json("from " + m_name));
    }
    std::vector<std::string> commands;

  private:
    std::string m_name;
};

// Catches one reply. The function made by reply() holds a pointer to this object, so the Answer
// must stay in place until the router is done with that function.
struct Answer {
    // Empty until a reply arrives, which keeps "not answered" apart from "answered with a
    // failure".
    std::optional<Result<Json>> result;
    IpcReply reply() {
        return [this](Result<Json> r) { result = std::move(r); };
    }
    // Gives "<no error>" both for a success and for a missing answer, so a comparison with an
    // expected error text fails readably in either case.
    std::string error() const { return result && !*result ? result->error() : "<no error>"; }
};

class RouterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto capability = std::make_shared<const Capability>(
            make_app_capability({std::string(app_origin), "https://svc.example", "https://img.example", {}}));
        // The callback shares ownership of the capability, which therefore lives as long as the
        // router that asks it.
        router = std::make_unique<IpcRouter>(std::string(app_origin),
                                             [capability](const IpcCaller& caller, std::string_view command) {
                                                 return check_plugin_call(*capability, caller, command);
                                             });
        ASSERT_TRUE(router->add_plugin(sql));
        router->set_command_handler([this](IpcCall call, IpcReply reply) {
            // Returning false without touching the reply says the command is unknown here. The
            // router still holds the reply and answers "not found" itself.
            if (call.command != "desktop_session_get")
                return false;
            own_commands.push_back(call.command);
            reply(Json(nullptr));
            return true;
        });
    }

    static IpcCall call(std::string command, Json args = Json::object(), IpcCaller caller = page()) {
        IpcCall call;
        call.command = std::move(command);
        call.payload.json = std::move(args);
        call.caller = std::move(caller);
        return call;
    }
    static IpcCaller page() { return {"main", std::string(app_origin), true}; }

    // Shared with the router, so a test can read the recorded commands after the call.
    std::shared_ptr<RecordingPlugin> sql = std::make_shared<RecordingPlugin>("sql");
    std::unique_ptr<IpcRouter> router;
    std::vector<std::string> own_commands;
};

TEST_F(RouterTest, granted_plugin_commands_reach_the_plugin) {
    Answer answer;
    router->route(call("plugin:sql|select"), answer.reply());
    ASSERT_TRUE(answer.result && *answer.result);
    EXPECT_EQ(answer.result->value(), "from sql");
    // The plugin sees the bare command: "plugin:sql|select" arrives as "select".
    EXPECT_EQ(sql->commands, std::vector<std::string>{"select"});
}

TEST_F(RouterTest, commands_outside_the_capability_never_reach_a_plugin) {
    auto window = std::make_shared<RecordingPlugin>("window");
    ASSERT_TRUE(router->add_plugin(window));
    // Three different refusals: a registered plugin with no granted command of that name, a
    // granted plugin with an ungranted command, and a plugin that was not registered at all. The
    // error names the full command in each case.
    for (std::string command : {"plugin:window|close", "plugin:sql|drop", "plugin:process|exit"}) {
        Answer answer;
        router->route(call(command), answer.reply());
        ASSERT_TRUE(answer.result) << command;
        EXPECT_FALSE(*answer.result) << command;
        EXPECT_NE(answer.error().find(command), std::string::npos) << answer.error();
    }
    EXPECT_TRUE(window->commands.empty());
    EXPECT_TRUE(sql->commands.empty());
}

TEST_F(RouterTest, unknown_own_commands_are_not_found) {
    // Names are compared exactly: a capital G or a trailing space makes another command.
    for (std::string command : {"desktop_session_Get", "desktop_session_get ", "nothing"}) {
        Answer answer;
        router->route(call(command), answer.reply());
        EXPECT_EQ(answer.error(), "Command " + command + " not found");
    }
    Answer known;
    router->route(call("desktop_session_get"), known.reply());
    EXPECT_TRUE(known.result && *known.result);
    EXPECT_EQ(own_commands, std::vector<std::string>{"desktop_session_get"});
}

TEST_F(RouterTest, other_windows_frames_and_origins_are_refused_for_every_kind_of_command) {
    for (const IpcCaller& caller : {IpcCaller{"other", std::string(app_origin), true},
                                    IpcCaller{"main", std::string(app_origin), false},
                                    IpcCaller{"main", "https://evil.example", true}}) {
        for (std::string command : {"plugin:sql|select", "desktop_session_get", "plugin:event|listen"}) {
            Answer answer;
            // The same arguments go with all three commands. For "plugin:event|listen" they are
            // valid and would register handler 1 for "e", so the empty handler list at the end
            // shows that the caller was refused before anything was recorded.
            router->route(call(command, {{"event", "e"}, {"handler", 1}}, caller), answer.reply());
            ASSERT_TRUE(answer.result) << command;
            EXPECT_FALSE(*answer.result)
                << command << " from " << caller.window_label << " " << caller.origin;
        }
    }
    EXPECT_TRUE(sql->commands.empty());
    EXPECT_TRUE(own_commands.empty());
    EXPECT_TRUE(router->events().handlers("e").empty());
}

TEST_F(RouterTest, event_listen_and_unlisten_keep_the_handler_list) {
    Answer first, second, removed, bad;
    router->route(call("plugin:event|listen", {{"event", "menu"}, {"handler", 1}}), first.reply());
    router->route(call("plugin:event|listen", {{"event", "menu"}, {"handler", 2}}), second.reply());
    EXPECT_EQ(router->events().handlers("menu"), (std::vector<std::int64_t>{1, 2}));
    // The eventId of unlisten is the number that listen took as its handler, so removing 1 from
    // {1, 2} leaves {2}.
    router->route(call("plugin:event|unlisten", {{"event", "menu"}, {"eventId", 1}}), removed.reply());
    EXPECT_EQ(router->events().handlers("menu"), (std::vector<std::int64_t>{2}));
    router->route(call("plugin:event|listen", {{"event", "menu"}, {"handler", "x"}}), bad.reply());
    EXPECT_TRUE(bad.result && !*bad.result);
}

TEST_F(RouterTest, a_second_plugin_of_the_same_name_is_refused) {
    EXPECT_FALSE(router->add_plugin(std::make_shared<RecordingPlugin>("sql")));
    // No test plugin is called "event", yet the name is taken, because the router serves that
    // prefix itself.
    EXPECT_FALSE(router->add_plugin(std::make_shared<RecordingPlugin>("event")));
}


class RecordingSink final : public EventSink {
  public:
    void emit(const std::string& event, const Json& payload) override { emitted.push_back({event, payload}); }
    std::vector<std::pair<std::string, Json>> emitted;
};

TEST_F(RouterTest, the_page_emits_events_to_its_own_listeners) {
    auto sink = std::make_shared<RecordingSink>();
    router->set_event_sink(sink);
    struct Case {
        const char* command;
        Json args;
        bool delivered;
    };
    // A target may be a plain label, an object of kind "Any", or an object with kind and label.
    // The payloads 2 to 5 tell the emit_to cases apart in what the sink recorded.
    const Case cases[] = {
        {"plugin:event|emit", {{"event", "saved"}, {"payload", {{"id", 1}}}}, true},
        {"plugin:event|emit_to", {{"target", "main"}, {"event", "saved"}, {"payload", 2}}, true},
        {"plugin:event|emit_to", {{"target", {{"kind", "Any"}}}, {"event", "saved"}, {"payload", 3}}, true},
        {"plugin:event|emit_to",
         {{"target", {{"kind", "WebviewWindow"}, {"label", "main"}}}, {"event", "saved"}, {"payload", 4}},
         true},
        {"plugin:event|emit_to", {{"target", "settings"}, {"event", "saved"}, {"payload", 5}}, false},
    };
    for (const auto& c : cases) {
        Answer answer;
        router->route(call(c.command, c.args), answer.reply());
        // Emitting to "settings" also succeeds: a target with no listener here is answered
        // normally and simply not delivered. Five calls therefore leave four recorded events.
        ASSERT_TRUE(answer.result && *answer.result) << c.args << answer.error();
    }
    ASSERT_EQ(sink->emitted.size(), 4u);
    EXPECT_EQ(sink->emitted[0], (std::pair<std::string, Json>{"saved", {{"id", 1}}}));
    EXPECT_EQ(sink->emitted[3].second, 4);

    // The event name is missing, empty and not a string in turn, and all three give the same
    // complaint.
    for (const Json& bad : {Json::object(), Json{{"event", ""}}, Json{{"event", 5}}}) {
        Answer answer;
        router->route(call("plugin:event|emit", bad), answer.reply());
        EXPECT_NE(answer.error().find("expected event"), std::string::npos) << bad;
    }
    Answer no_target;
    router->route(call("plugin:event|emit_to", {{"event", "saved"}}), no_target.reply());
    EXPECT_NE(no_target.error().find("expected target"), std::string::npos);
    // Still four, so none of the refused calls reached the sink.
    EXPECT_EQ(sink->emitted.size(), 4u);
}

} // namespace
} // namespace vt
