// Closing the shell's window gives the page one last moment: the shell calls
// the hook below and waits, a few seconds at most, for the writes it starts.
// Editors register their flush here so edits typed just before closing land.

export type CloseFlush = () => Promise<unknown>;

declare global {
  interface Window {
    __VANTREL_WINDOW_CLOSING__?: () => Promise<void>;
  }
}

const flushes = new Set<CloseFlush>();

async function runCloseFlushes(): Promise<void> {
  await Promise.allSettled([...flushes].map((flush) => flush()));
}

export function registerWindowCloseFlush(flush: CloseFlush): () => void {
  const entry: CloseFlush = () => flush();
  flushes.add(entry);
  if (typeof window !== 'undefined') window.__VANTREL_WINDOW_CLOSING__ = runCloseFlushes;
  return () => void flushes.delete(entry);
}
