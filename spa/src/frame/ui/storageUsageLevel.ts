export type StorageUsageLevel = 'normal' | 'near' | 'full';

/** "full" from the quota up (a quota of 0 is full), "near" from 80 percent. */
export function storageUsageLevel(used: number, quota: number): StorageUsageLevel {
  if (quota <= 0 || used >= quota) return 'full';
  return used / quota >= 0.8 ? 'near' : 'normal';
}
