import { asError } from './bridge';

// Shell-to-page events. The bridge keeps one page callback per subscription and
// delivers each emitted payload to it in order, as {event, id, payload}.

export interface DesktopEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

/** Subscribes to a shell event; the answer removes the subscription (once). */
export async function listen<T>(event: string, handler: (event: DesktopEvent<T>) => void): Promise<UnlistenFn> {
  const ipc = typeof window === 'undefined' ? undefined : window.__VANTREL_IPC__;
  if (!ipc?.listen) throw new Error('desktop_events_unavailable');
  try {
    const remove = await ipc.listen(event, (message) => handler(message as DesktopEvent<T>));
    return async () => {
      try {
        await remove();
      } catch (failure) {
        throw asError(failure);
      }
    };
  } catch (failure) {
    throw asError(failure);
  }
}

/**
 * Removes a subscription by the id its events carry. The bridge drops its callback too;
 * telling only the shell would leave the callback in the bridge's listener map.
 */
export async function unlisten(event: string, eventId: number): Promise<void> {
  const ipc = typeof window === 'undefined' ? undefined : window.__VANTREL_IPC__;
  if (!ipc?.unlisten) throw new Error('desktop_events_unavailable');
  try {
    await ipc.unlisten(event, eventId);
  } catch (failure) {
    throw asError(failure);
  }
}
