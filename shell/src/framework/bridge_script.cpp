#include "framework/bridge_script.hpp"

#include "framework/ipc_frame.hpp"

#include <nlohmann/json.hpp>

namespace vt {

namespace {

// Arguments {data: three bytes} become the head {"value":{"data":null},"bytes":[["/data",3]]}, 45
// bytes long, so the frame takes 4 + 45 + 3 = 52 bytes; unframe() walks the same pointers to put
// the bytes back. Arguments that are bytes as a whole skip the frame, and their answer is read as
// text. In postInParts() all parts share one upload id and the total length, and the last one
// lacks the "more" header; the strict "<" keeps that last part from being empty when the size is
// an exact multiple. listen() stores its callback before invoking, so an event that overtakes the
// reply still finds it.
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

  const isByteArray = (value) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

  const holdsBytes = (value) => {
    if (isByteArray(value)) return true;
    if (Array.isArray(value)) return value.some(holdsBytes);
    if (value && typeof value === 'object') return Object.values(value).some(holdsBytes);
    return false;
  };

  // A frame: 4-byte big-endian head length, the JSON head, then the bytes.
  // The head is {value, bytes: [[JSON pointer, length], ...]}, with null in
  // the value wherever bytes belong.
  const pointerKey = (key) => String(key).replace(/~/g, '~0').replace(/\//g, '~1');

  function frame(args) {
    const places = [];
    const parts = [];
    const strip = (value, pointer) => {
      if (isByteArray(value)) {
        const bytes = value instanceof ArrayBuffer ? new Uint8Array(value) : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
        places.push([pointer, bytes.byteLength]);
        parts.push(bytes);
        return null;
      }
      if (Array.isArray(value)) return value.map((item, index) => strip(item, pointer + '/' + index));
      if (value && typeof value === 'object') {
        const out = {};
        for (const [key, item] of Object.entries(value)) out[key] = strip(item, pointer + '/' + pointerKey(key));
        return out;
      }
      return value;
    };
    const value = strip(args === undefined ? {} : args, '');
    const head = new TextEncoder().encode(JSON.stringify({ value, bytes: places }, wellFormed));
    // One buffer, not a Blob: WebKit's custom-scheme handler loses the page
    // when a fetch body is a Blob made of parts.
    const body = new Uint8Array(4 + head.byteLength + parts.reduce((sum, part) => sum + part.byteLength, 0));
    new DataView(body.buffer).setUint32(0, head.byteLength);
    body.set(head, 4);
    let offset = 4 + head.byteLength;
    for (const part of parts) {
      body.set(part, offset);
      offset += part.byteLength;
    }
    return body;
  }

  function unframe(bytes) {
    const headSize = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(0);
    const head = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + headSize)));
    let value = head.value;
    let offset = 4 + headSize;
    for (const [pointer, size] of head.bytes) {
      const part = bytes.subarray(offset, offset + size);
      offset += size;
      if (pointer === '') {
        value = part;
        continue;
      }
      const keys = pointer.slice(1).split('/').map((key) => key.replace(/~1/g, '/').replace(/~0/g, '~'));
      let target = value;
      for (const key of keys.slice(0, -1)) target = target[key];
      target[keys[keys.length - 1]] = part;
    }
    return value;
  }

  async function framedReply(response) {
    const reply = new Uint8Array(await response.arrayBuffer());
    if (reply.length === 0) throw 'invalid IPC reply';
    if (reply[0] !== 49) throw new TextDecoder().decode(reply.subarray(1));
    return reply.subarray(1);
  }

  async function post(cmd, body, headers) {
    return framedReply(await fetch(ipcOrigin + '/' + encodeURIComponent(cmd), { method: 'POST', body, headers }));
  }

  // WebKit keeps a whole request body in memory several times over on the
  // shell's side; a large body goes in parts, one after the other, and the
  // last part's answer is the call's.
  async function postInParts(cmd, body, headers) {
    const part = { ...headers, [__UPLOAD_HEADER__]: crypto.randomUUID(), [__UPLOAD_LENGTH_HEADER__]: String(body.byteLength) };
    let offset = 0;
    for (; offset + __UPLOAD_PART__ < body.byteLength; offset += __UPLOAD_PART__) {
      await post(cmd, body.subarray(offset, offset + __UPLOAD_PART__), { ...part, [__UPLOAD_MORE_HEADER__]: '1' });
    }
    return fetch(ipcOrigin + '/' + encodeURIComponent(cmd), { method: 'POST', body: body.subarray(offset), headers: part });
  }

  async function invokeFramed(cmd, args, headers) {
    headers[__TOKEN_HEADER__] = token;
    headers[__FRAME_HEADER__] = '1';
    const body = frame(args);
    if (body.byteLength <= __UPLOAD_PART__) return unframe(await post(cmd, body, headers));
    return unframe(await framedReply(await postInParts(cmd, body, headers)));
  }

  async function invoke(cmd, args, options) {
    if (typeof cmd !== 'string') throw new TypeError('invoke: the command must be a string');
    const headers = plainHeaders(options && options.headers);
    // File contents travel raw both ways: calls that carry bytes, or whose
    // answer does, go as binary frames.
    if (!isBytes(args) && ((options && options.binary) || holdsBytes(args))) return invokeFramed(cmd, args, headers);
    if (isBytes(args)) {
      headers[__TOKEN_HEADER__] = token;
      const view = ArrayBuffer.isView(args) ? new Uint8Array(args.buffer, args.byteOffset, args.byteLength) : args instanceof ArrayBuffer ? new Uint8Array(args) : null;
      const response =
        view && view.byteLength > __UPLOAD_PART__
          ? await postInParts(cmd, view, headers)
          : await fetch(ipcOrigin + '/' + encodeURIComponent(cmd), { method: 'POST', body: args, headers });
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

// Replaces each occurrence in place. The placeholder must not be empty, since an empty one is
// found at every position and the loop would not end. Later calls also scan what earlier calls put
// in, so a value must not contain a placeholder that is still to be filled.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // cannot make the loop run forever.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        // The value may be longer or shorter than the placeholder; the text after it shifts, which
        // is why the next search position is counted from the value's size.
        text.replace(at, placeholder.size(), value);
    }
}

} // namespace

// Returns the finished script for one token and origin. The page script holds the token in a
// closure and sends it with each call, in the message itself or as a request header. Every
// placeholder in the template needs a line here, as one left over would reach the page as an
// undefined name.
std::string ipc_bridge_script(std::string_view token, std::string_view ipc_origin) {
    std::string script(bridge_source);
    // Dumping through JSON adds the quotes and escapes, so the template writes the placeholder
    // bare: a token abc becomes const token = "abc". Text that is not valid UTF-8 makes dump()
    // throw.
    replace_all(script, "__TOKEN__", nlohmann::json(token).dump());
    replace_all(script, "__IPC_ORIGIN__", nlohmann::json(ipc_origin).dump());
    // Header names go in as quoted strings because the template uses them as computed keys, as in
    // headers["name"]. The closing underscores keep "__TOKEN__" from matching inside
    // "__TOKEN_HEADER__", so the order of these calls does not matter.
    replace_all(script, "__TOKEN_HEADER__", nlohmann::json(ipc_token_header).dump());
    replace_all(script, "__FRAME_HEADER__", nlohmann::json(ipc_frame_header).dump());
    replace_all(script, "__UPLOAD_HEADER__", nlohmann::json(ipc_upload_header).dump());
    replace_all(script, "__UPLOAD_MORE_HEADER__", nlohmann::json(ipc_upload_more_header).dump());
    replace_all(script, "__UPLOAD_LENGTH_HEADER__", nlohmann::json(ipc_upload_length_header).dump());
    // Goes in as a bare number, since the script compares it with sizes and adds it to offsets; a
    // quoted value would turn that addition into string joining.
    replace_all(script, "__UPLOAD_PART__", std::to_string(ipc_upload_part_bytes));
    // Goes in without quotes because it follows "messageHandlers." as a property name, so the
    // handler name has to be a valid JavaScript identifier.
    replace_all(script, "__HANDLER__", ipc_handler_name);
    return script;
}

// The view points at a string literal and so stays valid for the whole run. With this in place,
// code such as if (confirm(...)) takes its "no" branch without any dialog.
std::string_view confirm_replacement_script() {
    return "window.confirm = function confirm() { return false; };";
}

} // namespace vt
