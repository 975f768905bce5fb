import { invoke } from './bridge';

// Shell-to-page events. The page hands the shell a callback id for an event
// name; the shell calls that callback with each emitted payload, in order.

export interface DesktopEvent<T> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

function callbackRegistry() {
  const ipc = window.__VANTREL_IPC__;
  if (!ipc?.transformCallback) throw new Error('desktop_events_unavailable');
  return ipc;
}

function toEvent<T>(event: string, message: unknown): DesktopEvent<T> {
  if (message && typeof message === 'object' && 'payload' in message) {
    const { payload, event: name } = message as { payload: T; event?: unknown };
    return { event: typeof name === 'string' ? name : event, payload };
  }
  return { event, payload: message as T };
}

export async function unlisten(event: string, eventId: number): Promise<void> {
  await invoke('plugin:event|unlisten', { event, eventId });
}

/** Subscribes to a shell event; the answer removes the subscription (once). */
export async function listen<T>(event: string, handler: (event: DesktopEvent<T>) => void): Promise<UnlistenFn> {
  const ipc = callbackRegistry();
  const callbackId = ipc.transformCallback!((message) => handler(toEvent<T>(event, message)));
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event, handler: callbackId });
  } catch (failure) {
    ipc.unregisterCallback?.(callbackId);
    throw failure;
  }
  let removed = false;
  return async () => {
    if (removed) return;
    removed = true;
    ipc.unregisterCallback?.(callbackId);
    await unlisten(event, eventId);
  };
}
