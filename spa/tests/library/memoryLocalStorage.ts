// Node has no localStorage; the local-mode flag only needs somewhere to live.
export function provideLocalStorage(): void {
  if (globalThis.localStorage) return;
  const memory = new Map<string, string>();
  Object.assign(globalThis, {
    localStorage: {
      getItem: (key: string) => memory.get(key) ?? null,
      setItem: (key: string, value: string) => void memory.set(key, String(value)),
      removeItem: (key: string) => void memory.delete(key),
    },
  });
}
