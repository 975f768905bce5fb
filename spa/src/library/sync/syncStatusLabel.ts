// What the sync status button says and shows for a summary.
import { lookupText } from '../../frame/i18n/errorText';
import type { Dictionary } from '../../frame/i18n/dictionaries';
import type { SyncSummary } from './summary';

export type SyncStatusLook = 'attention' | 'offline' | 'syncing' | 'synced' | 'cloud';

const ERROR_PREFIX = 'Error: ';

function errorLabel(summary: SyncSummary, t: Pick<Dictionary, 'desktopSync' | 'errors'>): string {
  const raw = summary.message ?? '';
  const code = raw.startsWith(ERROR_PREFIX) ? raw.slice(ERROR_PREFIX.length) : raw;
  const text = lookupText(t.errors, code);
  if (!text) return t.desktopSync.error;
  return summary.partial ? `${t.desktopSync.partial}: ${text}` : text;
}

export function syncStatusLabel(summary: SyncSummary, t: Pick<Dictionary, 'desktopSync' | 'errors'>): string {
  const texts = t.desktopSync;
  if (summary.conflicts > 0) return `${summary.conflicts} ${texts.conflicts}`;
  if (summary.state === 'syncing') return texts.syncing;
  if (summary.state === 'offline') return summary.pending > 0 ? `${texts.offline} · ${summary.pending} ${texts.pending}` : texts.offline;
  if (summary.state === 'error') return errorLabel(summary, t);
  return summary.pending > 0 ? `${summary.pending} ${texts.pending}` : texts.synced;
}

export function syncStatusLook(summary: SyncSummary): SyncStatusLook {
  if (summary.conflicts > 0 || summary.state === 'error') return 'attention';
  if (summary.state === 'offline') return 'offline';
  if (summary.state === 'syncing') return 'syncing';
  return summary.pending === 0 ? 'synced' : 'cloud';
}
