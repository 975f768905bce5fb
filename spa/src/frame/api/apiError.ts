// The one failure type of every service call, and the reader of the service's
// error bodies.

export const IMAGE_QUOTA_EVENT = 'vantrel:image-quota-exceeded';
export const IMAGE_QUOTA_CODE = 'image_quota_exceeded';
export const STORAGE_QUOTA_CODE = 'storage_quota_exceeded';
export const CONFIG_SNAPSHOT_QUOTA_CODE = 'config_snapshot_quota_exceeded';
export const TEMPORARY_IMAGE_QUOTA_CODE = 'temporary_image_quota_exceeded';

const QUOTA_EVENT_CODES: readonly string[] = [IMAGE_QUOTA_CODE, STORAGE_QUOTA_CODE, CONFIG_SNAPSHOT_QUOTA_CODE];

export interface QuotaExceededDetail {
  usedBytes: number;
  quotaBytes: number;
  documentBytes?: number;
  imageBytes?: number;
  configBytes?: number;
}

export interface ApiErrorBody {
  error?: string;
  code?: string;
  email?: string;
  usedBytes?: number;
  quotaBytes?: number;
  documentBytes?: number;
  imageBytes?: number;
  configBytes?: number;
}

export interface ApiErrorInit {
  code?: string;
  email?: string;
  retryAfterMs?: number;
}

export class ApiError extends Error {
  readonly status: number;
  readonly code?: string;
  readonly email?: string;
  readonly retryAfterMs?: number;

  constructor(status: number, message: string, init: ApiErrorInit = {}) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    if (init.code !== undefined) this.code = init.code;
    if (init.email !== undefined) this.email = init.email;
    if (init.retryAfterMs !== undefined) this.retryAfterMs = init.retryAfterMs;
  }
}

function stringField(body: Record<string, unknown>, key: string): string | undefined {
  const value = body[key];
  return typeof value === 'string' ? value : undefined;
}

function numberField(body: Record<string, unknown>, key: string): number | undefined {
  const value = body[key];
  return typeof value === 'number' ? value : undefined;
}

function quotaDetailOf(body: Record<string, unknown>): QuotaExceededDetail | undefined {
  const usedBytes = numberField(body, 'usedBytes');
  const quotaBytes = numberField(body, 'quotaBytes');
  if (usedBytes === undefined || quotaBytes === undefined) return undefined;
  const detail: QuotaExceededDetail = { usedBytes, quotaBytes };
  for (const key of ['documentBytes', 'imageBytes', 'configBytes'] as const) {
    const value = numberField(body, key);
    if (value !== undefined) detail[key] = value;
  }
  return detail;
}

/**
 * Milliseconds to wait before retrying, from a Retry-After header: whole
 * seconds or an HTTP date. Anything else (fractions, garbage) gives none.
 */
export function parseRetryAfter(header: string | null, now: number = Date.now()): number | undefined {
  const value = header?.trim() ?? '';
  if (!value) return undefined;
  let wait: number;
  if (/^\d+$/.test(value)) wait = Number(value) * 1000;
  else if (/[A-Za-z]/.test(value)) wait = Date.parse(value) - now;
  else return undefined;
  return Number.isFinite(wait) ? Math.max(wait, 0) : undefined;
}

function dispatchQuotaEvent(detail: QuotaExceededDetail) {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent<QuotaExceededDetail>(IMAGE_QUOTA_EVENT, { detail }));
}

/** Builds (does not throw) the error of a failed answer, raising the quota event on the way. */
export async function readApiError(response: Response): Promise<ApiError> {
  let message = `Request failed (${response.status})`;
  let code: string | undefined;
  let email: string | undefined;
  let quota: QuotaExceededDetail | undefined;
  try {
    const body: unknown = JSON.parse(await response.text());
    if (body && typeof body === 'object' && !Array.isArray(body)) {
      const fields = body as Record<string, unknown>;
      message = stringField(fields, 'error') ?? message;
      code = stringField(fields, 'code');
      email = stringField(fields, 'email');
      quota = quotaDetailOf(fields);
    }
  } catch {
    // Not JSON: the defaults stand.
  }
  if (code !== undefined && QUOTA_EVENT_CODES.includes(code)) {
    dispatchQuotaEvent(quota ?? { usedBytes: 0, quotaBytes: 0 });
  }
  const retryAfterMs = response.status === 429 ? parseRetryAfter(response.headers.get('Retry-After')) : undefined;
  return new ApiError(response.status, message, { code, email, retryAfterMs });
}
