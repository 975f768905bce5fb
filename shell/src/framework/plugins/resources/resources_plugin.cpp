/*
 * Serves the page's one resource command, close: the rid read from the JSON payload is closed in
 * the shared table, and each path replies once, with null or an error.
 */
#include "framework/plugins/resources/resources_plugin.hpp"

#include "framework/plugins/support/plugin_args.hpp"

namespace vt {

void ResourcesPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    if (command != "close")
        return reply(fail("Command plugin:resources|" + command + " not found"));
    auto rid = PluginArgs(command, call.payload.json).rid();
    if (!rid)
        return reply(fail(rid.error()));
    auto closed = m_resources->close(*rid);
    if (!closed)
        return reply(fail(closed.error()));
    reply(Json(nullptr));
}

} // namespace vt
