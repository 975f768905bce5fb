// The page's one door to the desktop shell. The shell injects
// `window.__VANTREL_IPC__` before any page script runs; a browser has no such
// object, which is how the page tells the two runtimes apart.

export interface InvokeOptions {
  headers?: Record<string, string>;
  /**
   * The answer holds file contents: the call travels as a binary frame and
   * byte values come back as Uint8Array. Calls whose arguments hold byte
   * arrays are framed without asking.
   */
  binary?: boolean;
}

/** What the shell's bridge script puts on the window. */
export interface DesktopIpc {
  invoke(cmd: string, args?: unknown, options?: InvokeOptions): Promise<unknown>;
  /** Subscribes to a shell event; the answer removes the subscription. */
  listen?(event: string, callback: (message: unknown) => void): Promise<() => Promise<void>>;
  /** Removes a subscription by the id its events carry, here and in the shell. */
  unlisten?(event: string, eventId: number): Promise<void>;
}

declare global {
  interface Window {
    __VANTREL_IPC__?: DesktopIpc;
  }
}

function desktopIpc(): DesktopIpc | undefined {
  if (typeof window === 'undefined') return undefined;
  return window.__VANTREL_IPC__;
}

export function isDesktopApp(): boolean {
  return desktopIpc() !== undefined;
}

/**
 * Calls a shell command. Rejects with the shell's failure string wrapped in an
 * Error whose message is that string, so callers can compare codes.
 */
/** The bridge rejects with the shell's failure string; the page works with Errors. */
export function asError(failure: unknown): Error {
  return failure instanceof Error ? failure : new Error(String(failure));
}

export async function invoke<T = unknown>(cmd: string, args?: unknown, options?: InvokeOptions): Promise<T> {
  const ipc = desktopIpc();
  if (!ipc) throw new Error('desktop_runtime_unavailable');
  try {
    return (await ipc.invoke(cmd, args, options)) as T;
  } catch (failure) {
    throw asError(failure);
  }
}
