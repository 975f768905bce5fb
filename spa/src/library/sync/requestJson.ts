import { desktopFetch } from '../../accounts/desktopFetch';
import { RemoteRequestError } from './remoteRequestError';

export interface RequestOptions {
  method?: string;
  body?: unknown;
  headers?: Record<string, string>;
}

/** The `code` of a failed answer's JSON body, when it has one. */
export async function readErrorCode(response: Response): Promise<string | undefined> {
  try {
    const body: unknown = await response.json();
    const code = body && typeof body === 'object' ? (body as { code?: unknown }).code : undefined;
    return typeof code === 'string' && code !== '' ? code : undefined;
  } catch {
    return undefined;
  }
}

/** A JSON request to the service (path relative to its origin) with the desktop session's credentials. */
export async function requestJson<T>(path: string, options: RequestOptions = {}): Promise<T> {
  const headers: Record<string, string> = { ...options.headers };
  const init: RequestInit = { method: options.method ?? 'GET', headers };
  if (options.body !== undefined) {
    init.body = JSON.stringify(options.body);
    headers['Content-Type'] = 'application/json';
  }
  const response = await desktopFetch(path, init);
  if (!response.ok) throw new RemoteRequestError(response.status, await readErrorCode(response));
  const text = await response.text();
  return (text === '' ? null : JSON.parse(text)) as T;
}
