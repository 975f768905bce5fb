export { downloadBlob, saveExportBlob } from './saveExportBlob';
export { exportHTML, exportMarkdown } from './exportDocument';
export { exportPDF } from './exportPDF';
export { safeFilename } from './safeFilename';
