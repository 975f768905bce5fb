export * from './globalShortcuts';
