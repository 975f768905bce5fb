// Puts the offline store, running here in Node, on the real shell's SQL
// plug-in: every statement is handed to the shell's page over WebDriver and
// executed there through the same bridge call the page itself makes. Used by
// the shell end-to-end test and the shell benchmark.
import { setOfflineDatabaseLoader } from '../../src/library/offline/database';
import { loadPluginDatabase, type ShellInvoke, type SqlDatabase } from '../../src/library/offline/sql';
import { provideLocalStorage } from './memoryLocalStorage';

/** The part of a WebDriver session (shell/e2e/webdriver.mjs) this needs. */
export interface ShellPage {
  executeAsync(script: string, args: unknown[]): Promise<unknown>;
}

interface PageAnswer {
  ok: boolean;
  value?: unknown;
  error?: string;
  ms?: number;
}

/** Called after each bridge call: the time the page measured around it, and the whole WebDriver round trip. */
export type PageTiming = (pageMs: number, roundTripMs: number) => void;

/** Invokes shell commands from the page, rejecting with the shell's own message on failure. */
export function pageInvoke(shell: ShellPage, onTiming?: PageTiming): ShellInvoke {
  return async <T>(cmd: string, args?: unknown): Promise<T> => {
    const start = performance.now();
    const answer = (await shell.executeAsync(
      `const [cmd, args, done] = arguments;
       const start = performance.now();
       window.__VANTREL_IPC__.invoke(cmd, args).then(
         (value) => done({ ok: true, value, ms: performance.now() - start }),
         (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error) }));`,
      [cmd, args ?? {}],
    )) as PageAnswer;
    if (!answer.ok) throw new Error(answer.error);
    onTiming?.(answer.ms ?? 0, performance.now() - start);
    return answer.value as T;
  };
}

/** Loads the offline database in the shell and makes it the store's database. */
export async function useShellStore(shell: ShellPage, onTiming?: PageTiming): Promise<SqlDatabase> {
  provideLocalStorage();
  const db = await loadPluginDatabase(pageInvoke(shell, onTiming));
  setOfflineDatabaseLoader(async () => db);
  return db;
}
