import { apiJson, jsonRequest } from '../apiJson';
import { segment, withQuery } from '../paths';

export const ADMIN_LLM_SETTINGS_QUERY_KEY = ['admin-llm-settings'] as const;

export function getAdminStats(): Promise<unknown> {
  return apiJson('/api/admin/stats');
}

export function getAdminServerStatus(): Promise<unknown> {
  return apiJson('/api/admin/server-status');
}

export function getAdminFeedback(before?: string): Promise<{ feedback: unknown[]; nextCursor?: string | null }> {
  return apiJson(withQuery('/api/admin/feedback', { limit: 50, before }));
}

export function getAdminAnnouncements(): Promise<{ announcements: unknown[]; translationEnabled: boolean }> {
  return apiJson('/api/admin/announcements');
}

export function publishAdminAnnouncement(input: {
  sourceLocale: string;
  translation: { title: string; summary: string; highlights: string[] };
}): Promise<unknown> {
  return apiJson('/api/admin/announcements', jsonRequest('POST', input));
}

export function withdrawAdminAnnouncement(id: string | number): Promise<unknown> {
  return apiJson(`/api/admin/announcements/${segment(id)}`, { method: 'DELETE' });
}

export function getAdminLLMSettings(signal?: AbortSignal): Promise<{ settings: unknown[] }> {
  return apiJson('/api/admin/llm/settings', signal ? { signal } : {});
}

export function updateAdminLLMSetting(kind: string, input: Record<string, unknown>): Promise<{ setting: unknown }> {
  return apiJson(`/api/admin/llm/settings/${segment(kind)}`, jsonRequest('PUT', input));
}
