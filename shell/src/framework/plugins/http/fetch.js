// The page's fetch through the shell's HTTP plug-in, injected at document
// start after the IPC bridge: window.__VANTREL_HTTP__.fetch(input, init)
// answers a standard Response.
(() => {
  const ipc = window.__VANTREL_IPC__;
  if (!ipc) return;

  // The engine's own conversions where it has them: a body of megabytes
  // converts in milliseconds rather than one character at a time.
  const toBase64 = (bytes) => {
    if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const fromBase64 = (text) => {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i += 1) bytes[i] = raw.charCodeAt(i);
    return bytes;
  };
  const aborted = () => new DOMException('The operation was aborted.', 'AbortError');
  // Statuses whose answers carry no body; a Response refuses one for them.
  const NULL_BODY = new Set([101, 103, 204, 205, 304]);

  async function fetch(input, init) {
    const request = new Request(input, init);
    const signal = request.signal;
    if (signal && signal.aborted) throw aborted();
    const headers = [];
    request.headers.forEach((value, name) => headers.push([name, value]));
    const buffer = await request.arrayBuffer();
    const clientConfig = {
      method: request.method,
      url: request.url,
      headers,
      data: buffer.byteLength > 0 ? toBase64(new Uint8Array(buffer)) : null,
    };
    if (init && typeof init.connectTimeout === 'number') clientConfig.connectTimeout = init.connectTimeout;
    if (init && typeof init.maxRedirections === 'number') clientConfig.maxRedirections = init.maxRedirections;
    if (init && typeof init.maxBodyBytes === 'number') clientConfig.maxBodyBytes = init.maxBodyBytes;

    // Without a signal from the caller (a Request passed in may carry one)
    // nothing can cancel the request, so it is made and sent in one call.
    if (!(init && init.signal) && !(input instanceof Request)) {
      return toResponse(await ipc.invoke('plugin:http|fetch_send', { clientConfig }));
    }

    // The listener is in place before the first call, and the signal is
    // checked after every await: an abort at any point cancels what the
    // shell holds and rejects with an AbortError.
    let rid;
    const cancel = () => {
      if (rid !== undefined) ipc.invoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
    };
    if (signal) signal.addEventListener('abort', cancel);
    let answer;
    try {
      rid = await ipc.invoke('plugin:http|fetch', { clientConfig });
      if (signal && signal.aborted) {
        cancel();
        throw aborted();
      }
      answer = await ipc.invoke('plugin:http|fetch_send', { rid });
    } catch (error) {
      if (signal && signal.aborted) throw aborted();
      throw error;
    } finally {
      if (signal) signal.removeEventListener('abort', cancel);
    }

    return toResponse(answer, signal);
  }

  // A small body comes with the answer; a larger one is read, or dropped, by its id.
  async function toResponse(answer, signal) {
    let body = null;
    if (NULL_BODY.has(answer.status) || (signal && signal.aborted)) {
      if (answer.rid !== undefined) await ipc.invoke('plugin:http|fetch_cancel_body', { rid: answer.rid });
    } else {
      body = fromBase64(answer.rid === undefined ? answer.body : await ipc.invoke('plugin:http|fetch_read_body', { rid: answer.rid }));
    }
    if (signal && signal.aborted) throw aborted();
    const response = new Response(body, { status: answer.status, statusText: answer.statusText, headers: answer.headers });
    Object.defineProperty(response, 'url', { value: answer.url });
    return response;
  }

  Object.defineProperty(window, '__VANTREL_HTTP__', {
    value: Object.freeze({ fetch }),
    writable: false,
    configurable: false,
  });
})();
