#include "lib/dispatch.hpp"

#include "framework/app.hpp"
#include "framework/window.hpp"
#include "lib/command_table.hpp"

#include <exception>

namespace vt {

namespace {

// The one failure the dispatcher adds besides the argument errors: what went
// wrong inside a body is not the page's business, and C++ exception texts
// are no codes the page could map.
constexpr std::string_view internal_error = "desktop_internal_error";

// Answers the internal error when the reply goes away unanswered (a task the
// pool dropped during shutdown).
class AnswerOnce {
  public:
    explicit AnswerOnce(IpcReply reply) : m_reply(std::move(reply)) {}
    AnswerOnce(const AnswerOnce&) = delete;
    AnswerOnce& operator=(const AnswerOnce&) = delete;
    ~AnswerOnce() {
        if (!m_answered)
            m_reply(fail(std::string(internal_error)));
    }
    void operator()(Result<Json> result) {
        m_answered = true;
        m_reply(std::move(result));
    }

  private:
    IpcReply m_reply;
    bool m_answered = false;
};

Result<Json> run_command(const DesktopCommands& commands, const CommandSpec& spec, App& app,
                         Runtime& runtime, IpcCall& call) {
    auto args = CommandArgs::decode(spec, call.payload);
    if (!args)
        return fail(args.error());
    // The framework only lets the page of a window of its own call, so the
    // calling window exists.
    Window* window = app.window(call.caller.window_label);
    if (!window)
        return fail(std::string(internal_error));
    // A body that throws still settles the page's promise, and on the pool
    // an escaping exception would end the whole process.
    try {
        return commands.body(spec.name)(*args, CommandContext{call, runtime, app, *window});
    } catch (...) {
        return fail(std::string(internal_error));
    }
}

} // namespace

bool dispatch_desktop_command(const std::shared_ptr<const DesktopCommands>& commands, App& app, IpcCall call,
                              IpcReply reply) {
    const CommandSpec* spec = find_desktop_command(call.command);
    if (!spec)
        return false;
    // Held by the application, which outlives every task of its pool.
    Runtime& runtime = *app.runtime();
    if (spec->mode == CommandMode::Sync) {
        reply(run_command(*commands, *spec, app, runtime, call));
        return true;
    }
    auto answer = std::make_shared<AnswerOnce>(std::move(reply));
    runtime.spawn([commands, spec, &app, &runtime, call = std::move(call), answer = std::move(answer)]() mutable {
        (*answer)(run_command(*commands, *spec, app, runtime, call));
    });
    return true;
}

} // namespace vt
