import { ApiError, readApiError } from './apiError';
import { fetchAppResource } from './fetchAppResource';
import { sessionGeneration } from './sessionGeneration';

export const SESSION_PATH = '/api/auth/session';

export interface ApiRequest {
  method?: string;
  /** JSON text. */
  body?: string;
  headers?: Record<string, string>;
  signal?: AbortSignal;
  credentials?: RequestCredentials;
}

function sessionChangedError(): ApiError {
  return new ApiError(409, 'The signed-in account changed; retry this operation', { code: 'session_changed' });
}

function buildInit(request: ApiRequest): RequestInit {
  const given = request.headers ?? {};
  // Header names are case-insensitive: a caller's "content-type" replaces the default.
  const callerSetsType = Object.keys(given).some((name) => name.toLowerCase() === 'content-type');
  const headers: Record<string, string> = request.body !== undefined && !callerSetsType ? { 'Content-Type': 'application/json' } : {};
  Object.assign(headers, given);
  const init: RequestInit = { credentials: request.credentials ?? 'include', headers };
  if (request.method) init.method = request.method;
  if (request.body !== undefined) init.body = request.body;
  if (request.signal) init.signal = request.signal;
  return init;
}

/**
 * One JSON request to the service. Answers that arrive after the signed-in
 * account changed are refused, success or not, so no data of one account lands
 * in another's cache. An empty success answer (204, or no body) is null.
 */
export async function apiJson<T = unknown>(path: string, request: ApiRequest = {}): Promise<T> {
  const started = sessionGeneration();
  const guarded = path !== SESSION_PATH;
  const assertSameAccount = () => {
    if (guarded && sessionGeneration() !== started) throw sessionChangedError();
  };
  const response = await fetchAppResource(path, buildInit(request));
  assertSameAccount();
  if (!response.ok) throw await readApiError(response);
  const text = await response.text();
  const parsed: unknown = text.trim() === '' ? null : JSON.parse(text);
  assertSameAccount();
  return parsed as T;
}

/** Builds a JSON request description from a method and a value to send. */
export function jsonRequest(method: string, body?: unknown, headers?: Record<string, string>): ApiRequest {
  const request: ApiRequest = { method };
  if (body !== undefined) request.body = JSON.stringify(body);
  if (headers) request.headers = headers;
  return request;
}
