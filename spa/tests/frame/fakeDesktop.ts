import { pbkdf2Sync } from 'node:crypto';
import type { DesktopIpc, InvokeOptions } from '../../src/frame/desktop/bridge';

type Callback = (message: unknown) => void;

type HttpFetch = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;

/** The shell's local-mode key derivation, answered as the shell answers it (its own tests hold the bytes). */
function deriveLocalModeKey(args: unknown): string {
  const { request } = args as { request: { password: string; saltBase64: string; iterations: number } };
  return pbkdf2Sync(request.password, Buffer.from(request.saltBase64, 'base64'), request.iterations, 64, 'sha256').toString('base64');
}

/**
 * A stand-in for the shell's bridge: records calls and lets a test emit
 * events. The shell's HTTP client goes to `httpFetch` (by default whatever the
 * global fetch is when a request is made).
 */
export function installFakeDesktop(
  answer: (cmd: string, args: unknown) => unknown = () => null,
  httpFetch: HttpFetch = (input, init) => fetch(String(input), init),
) {
  const calls: Array<{ cmd: string; args: unknown; options?: InvokeOptions }> = [];
  const listeners = new Map<string, Set<Callback>>();
  let listenGate: Promise<void> = Promise.resolve();
  const ipc: DesktopIpc = {
    invoke: async (cmd, args, options) => {
      // Part of the stand-in shell rather than of what a test answers or counts.
      if (cmd === 'desktop_derive_local_mode_key') return deriveLocalModeKey(args);
      calls.push({ cmd, args, ...(options ? { options } : {}) });
      return answer(cmd, args);
    },
    listen: async (event, callback) => {
      await listenGate;
      const set = listeners.get(event) ?? new Set();
      set.add(callback);
      listeners.set(event, set);
      return async () => void set.delete(callback);
    },
  };
  window.__VANTREL_IPC__ = ipc;
  window.__VANTREL_HTTP__ = { fetch: httpFetch };
  return {
    calls,
    emit(event: string, payload: unknown) {
      for (const callback of listeners.get(event) ?? []) callback({ event, id: 1, payload });
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    holdListening() {
      let release!: () => void;
      listenGate = new Promise((resolve) => (release = resolve));
      return release;
    },
    uninstall() {
      delete window.__VANTREL_IPC__;
      delete window.__VANTREL_HTTP__;
    },
  };
}
