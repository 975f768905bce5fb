/*
 * Answers each command at once, from the stored AppIdentity or with a constant, and ignores the
 * call's arguments; a name that matches no branch falls through to the failure at the end, so each
 * match must return.
 */
#include "framework/plugins/app/app_plugin.hpp"

namespace vt {

void AppPlugin::invoke(const std::string& command, IpcCall, IpcReply reply) {
    // Our framework ships with the shell, so its version is the shell's.
    if (command == "version" || command == "framework_version")
        return reply(Json(m_identity.version));
    if (command == "name")
        return reply(Json(m_identity.name));
    if (command == "identifier")
        return reply(Json(m_identity.identifier));
    if (command == "bundle_type" || command == "register_listener" || command == "remove_listener") {
        return reply(Json(nullptr));
    }
    if (command == "supports_multiple_windows")
        return reply(Json(true));
    reply(fail("Command plugin:app|" + command + " not found"));
}

} // namespace vt
