#pragma once

// Decides where one IPC call goes: refused for a wrong caller, to a plug-in
// when the capability grants it, to the shell's own command handler
// otherwise. Main thread only.

#include "common/ipc.hpp"
#include "framework/context.hpp"
#include "framework/event_registry.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vt {

// Decides whether a page may call "plugin:NAME|COMMAND"; the error string is
// what the page's promise rejects with.
using PluginCallCheck = std::function<Result<void>(const IpcCaller&, std::string_view command)>;

class IpcRouter {
  public:
    IpcRouter(std::string app_origin, PluginCallCheck check_plugin_call);

    void set_command_handler(CommandHandler handler) { m_command_handler = std::move(handler); }
    // Where "plugin:event|emit" and "emit_to" send the page's own events:
    // back to the page's listeners, through the same path as the shell's.
    void set_event_sink(std::shared_ptr<EventSink> sink) { m_event_sink = std::move(sink); }
    // Refuses a second plug-in of the same name.
    Result<void> add_plugin(std::shared_ptr<Plugin> plugin);

    void route(IpcCall call, IpcReply reply);

    EventRegistry& events() { return m_events; }

  private:
    void route_event_command(const std::string& command, const IpcCall& call, const IpcReply& reply);

    std::string m_app_origin;
    PluginCallCheck m_check_plugin_call;
    void emit_event(const std::string& command, const IpcCall& call, const IpcReply& reply);

    CommandHandler m_command_handler;
    std::shared_ptr<EventSink> m_event_sink;
    std::map<std::string, std::shared_ptr<Plugin>> m_plugins;
    EventRegistry m_events;
};

} // namespace vt
