// The path rules shared by the snapshot archive and its envelope: relative,
// "/"-separated, at most 512 bytes of UTF-8, no empty, "." or ".." segment.

export const CONFIG_PATH_MAX_BYTES = 512;

/** A configuration file on the page side: the same pair the shell hands over. */
export interface ConfigFile {
  path: string;
  bytes: Uint8Array;
}

const utf8 = new TextEncoder();

export function normalizeConfigPath(path: string): string {
  const normalized = path.replace(/\\/g, '/').replace(/^\.\/+/, '');
  const invalid =
    normalized === '' ||
    normalized.startsWith('/') ||
    normalized.charAt(1) === ':' ||
    normalized.includes('\0') ||
    normalized.split('/').some((segment) => segment === '' || segment === '.' || segment === '..') ||
    utf8.encode(normalized).byteLength > CONFIG_PATH_MAX_BYTES;
  if (invalid) throw new Error('config_path_invalid');
  return normalized;
}

/**
 * The list with normalised paths, in input order, sharing the bytes: for
 * sealing and unpacking, where a copy of up to 128 MiB would only cost memory.
 */
export function normalizeConfigFiles(files: readonly ConfigFile[]): ConfigFile[] {
  if (files.length === 0) throw new Error('config_file_count_invalid');
  const seen = new Set<string>();
  return files.map((file) => {
    const path = normalizeConfigPath(file.path);
    if (seen.has(path)) throw new Error('config_path_duplicate');
    seen.add(path);
    return { path, bytes: file.bytes };
  });
}

/** A new list with normalised paths and copied bytes, in input order. */
export function validateConfigFiles(files: readonly ConfigFile[]): ConfigFile[] {
  return normalizeConfigFiles(files).map(({ path, bytes }) => ({ path, bytes: new Uint8Array(bytes) }));
}
