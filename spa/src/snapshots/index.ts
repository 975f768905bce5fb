export * from './configPaths';
export * from './configFiles';
export * from './snapshotArchive';
export * from './snapshotEnvelope';
export * from './snapshotDownload';
