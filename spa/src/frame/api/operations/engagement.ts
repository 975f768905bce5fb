import { apiJson, jsonRequest } from '../apiJson';
import { segment, withQuery } from '../paths';

// Announcements, feedback, analytics and storage usage.

export interface StorageUsage {
  usedBytes: number;
  quotaBytes: number;
  documentBytes?: number;
  imageBytes?: number;
  configBytes?: number;
}

export function getUnreadAnnouncements(locale: string): Promise<{ announcements: unknown[] }> {
  return apiJson(withQuery('/api/announcements/unread', { locale }));
}

export function markAnnouncementRead(id: string | number): Promise<unknown> {
  return apiJson(`/api/announcements/${segment(id)}/read`, { method: 'POST' });
}

export function submitFeedback(input: { category: string; message: string; pagePath: string }): Promise<unknown> {
  return apiJson('/api/feedback', jsonRequest('POST', input));
}

export function trackProductEvent(event: string): Promise<unknown> {
  return apiJson('/api/analytics/events', jsonRequest('POST', { event }));
}

export function getStorageUsage(): Promise<StorageUsage> {
  return apiJson('/api/storage/usage');
}
