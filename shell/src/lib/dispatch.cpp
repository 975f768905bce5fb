#include "lib/dispatch.hpp"

#include "framework/app.hpp"
#include "framework/window.hpp"
#include "lib/command_table.hpp"

#include <exception>

namespace vt {

namespace {

Result<Json> run_command(const DesktopCommands& commands, const CommandSpec& spec, App& app,
                         Runtime& runtime, IpcCall& call) {
    auto args = CommandArgs::decode(spec, call.payload);
    if (!args)
        return fail(args.error());
    // The framework only lets the page of a window of its own call, so the
    // calling window exists.
    Window* window = app.window(call.caller.window_label);
    if (!window)
        return fail("no window " + call.caller.window_label);
    // A body that throws still settles the page's promise, and on the pool
    // an escaping exception would end the whole process.
    try {
        return commands.body(spec.name)(*args, CommandContext{call, runtime, app, *window});
    } catch (const std::exception& error) {
        return fail(error.what());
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
    runtime.spawn([commands, spec, &app, &runtime, call = std::move(call), reply = std::move(reply)]() mutable {
        reply(run_command(*commands, *spec, app, runtime, call));
    });
    return true;
}

} // namespace vt
