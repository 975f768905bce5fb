// The service as the shell's HTTP client reaches it, answered by a test: each
// request's method and path go to the handler, whose value is the JSON answer;
// a RemoteRequestError it throws becomes a failed answer with that status and
// code. Answers the uninstall.
import { RemoteRequestError } from '../../src/library/sync/remoteRequestError';
import { installFakeDesktop } from '../frame/fakeDesktop';

export type ServiceHandler = (method: string, path: string) => unknown;

export function answerServiceRequests(handler: ServiceHandler): () => void {
  // The shell end-to-end test runs the store in Node, without a page window.
  const scope = globalThis as { window?: unknown };
  const addedWindow = scope.window === undefined;
  if (addedWindow) scope.window = globalThis;
  const addedOrigin = window.__VANTREL_SERVICE_ORIGIN__ === undefined;
  if (addedOrigin) window.__VANTREL_SERVICE_ORIGIN__ = 'http://service.test';
  const desktop = installFakeDesktop(
    () => null,
    async (input, init = {}) => {
      try {
        const answer = await handler(init.method ?? 'GET', new URL(String(input)).pathname);
        return new Response(JSON.stringify(answer ?? null), { status: 200, headers: { 'Content-Type': 'application/json' } });
      } catch (failure) {
        if (!(failure instanceof RemoteRequestError)) throw failure;
        return new Response(JSON.stringify({ code: failure.code }), { status: failure.status });
      }
    },
  );
  return () => {
    desktop.uninstall();
    if (addedOrigin) delete window.__VANTREL_SERVICE_ORIGIN__;
    if (addedWindow) delete scope.window;
  };
}
