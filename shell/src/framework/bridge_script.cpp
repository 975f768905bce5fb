#include "framework/bridge_script.hpp"

#include <nlohmann/json.hpp>

namespace vt {

namespace {

constexpr std::string_view bridge_source = R"JS((() => {
  const token = __TOKEN__;
  const ipcOrigin = __IPC_ORIGIN__;
  const handler = window.webkit.messageHandlers.__HANDLER__;
  const listeners = new Map();
  let nextHandlerId = 1;

  const settle = (reply) => {
    if (typeof reply !== 'string' || reply.length === 0) throw 'invalid IPC reply';
    if (reply.charCodeAt(0) !== 49) throw reply.slice(1);
    return JSON.parse(reply.slice(1));
  };

  // The shell reads messages as UTF-8 JSON, where half of a UTF-16 surrogate
  // pair (an emoji cut by an edit or a paste) has no form: such a half would
  // make the shell refuse the whole call, so it travels as U+FFFD instead.
  const wellFormed = (_key, value) =>
    typeof value === 'string' && !value.isWellFormed() ? value.toWellFormed() : value;

  const isBytes = (value) =>
    value instanceof ArrayBuffer || ArrayBuffer.isView(value) || (typeof Blob !== 'undefined' && value instanceof Blob);

  const plainHeaders = (headers) => {
    const out = {};
    if (headers) new Headers(headers).forEach((value, name) => { out[name] = value; });
    return out;
  };

  async function invoke(cmd, args, options) {
    if (typeof cmd !== 'string') throw new TypeError('invoke: the command must be a string');
    const headers = plainHeaders(options && options.headers);
    if (isBytes(args)) {
      headers[__TOKEN_HEADER__] = token;
      const response = await fetch(ipcOrigin + '/' + encodeURIComponent(cmd), { method: 'POST', body: args, headers });
      return settle(await response.text());
    }
    const message = JSON.stringify({ cmd, payload: args === undefined ? null : args, headers, token }, wellFormed);
    return settle(await handler.postMessage(message));
  }

  async function listen(event, callback) {
    const id = nextHandlerId++;
    listeners.set(id, callback);
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (error) {
      listeners.delete(id);
      throw error;
    }
    return () => unlisten(event, id);
  }

  async function unlisten(event, eventId) {
    if (!listeners.delete(eventId)) return;
    await invoke('plugin:event|unlisten', { event, eventId });
  }

  function emit(ids, event, payload) {
    for (const id of ids) {
      const callback = listeners.get(id);
      if (!callback) continue;
      try {
        callback({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, '__VANTREL_IPC__', {
    value: Object.freeze({ invoke, listen, unlisten, __emit: emit }),
    writable: false,
    configurable: false,
  });
})();
)JS";

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

} // namespace

std::string ipc_bridge_script(std::string_view token, std::string_view ipc_origin) {
    std::string script(bridge_source);
    replace_all(script, "__TOKEN__", nlohmann::json(token).dump());
    replace_all(script, "__IPC_ORIGIN__", nlohmann::json(ipc_origin).dump());
    replace_all(script, "__TOKEN_HEADER__", nlohmann::json(ipc_token_header).dump());
    replace_all(script, "__HANDLER__", ipc_handler_name);
    return script;
}

std::string_view confirm_replacement_script() {
    return "window.confirm = function confirm() { return false; };";
}

} // namespace vt
