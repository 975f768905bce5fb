/*
 * Maps command names to callable bodies, so that a lookup gives the caller something to call even
 * when nothing was registered. Names are checked against the command table on registration, not on
 * lookup.
 */
#include "lib/desktop_commands.hpp"

namespace vt {

namespace {

const CommandBody& unavailable_body() {
    // Static because body() returns a reference, which must outlive the call.
    static const CommandBody body = [](const CommandArgs&, const CommandContext&) -> Result<Json> {
        return fail("command_unavailable");
    };
    return body;
}

} // namespace

DesktopCommands::DesktopCommands() {
    // Kept for the page's compatibility; there is no local service to report.
    m_bodies.emplace("desktop_local_proxy_port",
                     [](const CommandArgs&, const CommandContext&) -> Result<Json> {
                         return fail("Local service unavailable");
                     });
}

Result<void> DesktopCommands::register_body(std::string_view name, CommandBody body) {
    if (!find_desktop_command(name))
        return fail("no desktop command named " + std::string(name));
    // A second registration replaces the first, including the body set by the constructor.
    m_bodies.insert_or_assign(std::string(name), std::move(body));
    return {};
}

const CommandBody& DesktopCommands::body(std::string_view name) const {
    const auto it = m_bodies.find(name);
    return it == m_bodies.end() ? unavailable_body() : it->second;
}

} // namespace vt
