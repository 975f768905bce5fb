#include "lib/dispatch.hpp"

#include "lib/command_table.hpp"

#include <exception>

namespace vt {

namespace {

Result<Json> run_command(const DesktopCommands& commands, const CommandSpec& spec, Runtime& runtime,
                         IpcCall& call) {
    auto args = CommandArgs::decode(spec, call.payload);
    if (!args)
        return fail(args.error());
    // A body that throws still settles the page's promise, and on the pool
    // an escaping exception would end the whole process.
    try {
        return commands.body(spec.name)(*args, CommandContext{call, runtime});
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

} // namespace

bool dispatch_desktop_command(const std::shared_ptr<const DesktopCommands>& commands, Runtime& runtime,
                              IpcCall call, IpcReply reply) {
    const CommandSpec* spec = find_desktop_command(call.command);
    if (!spec)
        return false;
    if (spec->mode == CommandMode::Sync) {
        reply(run_command(*commands, *spec, runtime, call));
        return true;
    }
    runtime.spawn([commands, spec, &runtime, call = std::move(call), reply = std::move(reply)]() mutable {
        reply(run_command(*commands, *spec, runtime, call));
    });
    return true;
}

} // namespace vt
