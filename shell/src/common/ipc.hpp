#pragma once

// What crosses the IPC bridge, as plain data. The framework builds an
// IpcCall from the page's message, checks who sent it, and hands it either to
// a plug-in ("plugin:NAME|COMMAND") or to the shell's own command handler.

#include "common/result.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

using Json = nlohmann::json;

// Either a JSON object of camelCase keys or raw bytes (only the export save
// command takes bytes).
struct IpcPayload {
    Json json = Json::object();
    std::vector<std::uint8_t> bytes;
    bool is_bytes = false;
};

// Who called: checked before anything is dispatched.
struct IpcCaller {
    std::string window_label; // "main"
    std::string origin;       // e.g. "vantrel://localhost"
    bool top_frame = false;
};

struct IpcCall {
    std::string command;
    IpcPayload payload;
    std::map<std::string, std::string> headers; // lower-case names
    IpcCaller caller;
};

// An answer that its producer has already written out as JSON text (the SQL
// plug-in writes large results straight from SQLite rather than through a
// Json tree), which the bridge sends on unchanged. It travels as a pair: an
// empty binary value of its own subtype, which nothing else uses, and the
// text itself, moved in rather than copied (an answer may hold megabytes).
inline constexpr std::uint64_t json_text_subtype = 0x4a53; // "JS"

inline Json json_text_answer(std::string text) {
    Json answer = Json::array();
    answer.push_back(Json::binary({}, json_text_subtype));
    answer.push_back(Json(std::move(text)));
    return answer;
}

// The text of such an answer, or nothing for any other value.
inline std::optional<std::string_view> json_text_of(const Json& answer) {
    if (!answer.is_array() || answer.size() != 2 || !answer[0].is_binary() || !answer[0].get_binary().has_subtype() ||
        answer[0].get_binary().subtype() != json_text_subtype || !answer[1].is_string())
        return std::nullopt;
    return std::string_view(answer[1].get_ref<const std::string&>());
}

// Settles the page's promise: a value resolves it, an error string rejects it.
// Safe to call from any thread, exactly once; the framework hops to the main
// thread before touching the web view.
using IpcReply = std::function<void(Result<Json>)>;

// Events from the shell to the page ("plugin:event|listen" subscribers).
// Safe to call from any thread; delivered in order on the main thread.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(const std::string& event, const Json& payload) = 0;
};

// Where work runs. Asynchronous commands go to the pool, file and dialog work
// to the blocking pool, GTK work to the main thread.
class Runtime {
public:
    virtual ~Runtime() = default;
    virtual void spawn(std::function<void()> task) = 0;
    virtual void spawn_blocking(std::function<void()> task) = 0;
    virtual void run_on_main(std::function<void()> task) = 0;
    // Called by the application as it goes away, on the main thread: lets
    // the work already started finish, then accepts no more (later work is
    // dropped, so its reply rejects).
    virtual void shut_down() {}
};

class Plugin {
public:
    virtual ~Plugin() = default;
    // The NAME in "plugin:NAME|COMMAND".
    virtual std::string name() const = 0;
    // Called once, in registration order, before the window exists. A failure
    // stops start-up ("error while running Vantrel: ...").
    virtual Result<void> initialize() { return {}; }
    // Only called for commands the capability grants, from the main thread.
    // The plug-in answers through reply, now or later.
    virtual void invoke(const std::string& command, IpcCall call, IpcReply reply) = 0;
    // The application is ending: stop work that would keep it waiting, such
    // as requests in flight. Called on the main thread before the pools drain.
    virtual void stop() {}
};

} // namespace vt
