// The ways an import stops, besides the rule failures of ImportValidationError.

export class UnsupportedImportFormatError extends Error {
  readonly filename: string;

  constructor(filename: string) {
    super(`unsupported_import_format:${filename}`);
    this.name = 'UnsupportedImportFormatError';
    this.filename = filename;
  }
}

export type ImportCheckPhase = 'session-check' | 'image-check';

/** A check before writing that could not be made; nothing was written by that step. */
export class ImportCheckError extends Error {
  readonly cause: unknown;
  readonly phase: ImportCheckPhase;

  constructor(cause: unknown, phase: ImportCheckPhase) {
    super('Import session check failed before writing');
    this.name = 'ImportCheckError';
    this.cause = cause;
    this.phase = phase;
  }
}

export type ImportPhase = ImportCheckPhase | 'write';

export interface ImportInterruption {
  cause: unknown;
  imported: number;
  total: number;
  canResume: boolean;
  resume: () => Promise<ImportResult>;
  discard: () => void;
  phase?: ImportPhase;
}

export interface ImportResult {
  imported: number;
  flattenedGifCount: number;
}

/** An import that stopped after it began writing; what it wrote stays. */
export class ImportInterruptedError extends Error {
  readonly cause: unknown;
  readonly imported: number;
  readonly total: number;
  readonly canResume: boolean;
  readonly resume: () => Promise<ImportResult>;
  readonly discard: () => void;
  readonly phase: ImportPhase;

  constructor(interruption: ImportInterruption) {
    super('Document import interrupted');
    this.name = 'ImportInterruptedError';
    this.cause = interruption.cause;
    this.imported = interruption.imported;
    this.total = interruption.total;
    this.canResume = interruption.canResume;
    this.resume = interruption.resume;
    this.discard = interruption.discard;
    this.phase = interruption.phase ?? 'write';
  }
}
