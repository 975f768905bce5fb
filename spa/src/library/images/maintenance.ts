// The hosted-image cache's part in a synchronisation round: the retention
// check before the push, the bookkeeping after it, the maintenance after the
// pull, and caching the images of a service copy. The cache is not kept yet,
// so each step has nothing to do; the round already calls them where they
// belong.
import type { Document } from '../offline/types';

/** Hosted images that are gone on the service and could not be uploaded again, by object key, with their code. */
export async function checkImageRetention(): Promise<Map<string, string>> {
  return new Map();
}

export async function settleImageBookkeeping(): Promise<void> {}

export async function runImageMaintenance(): Promise<void> {}

/** Starts caching the hosted images a service copy refers to, without waiting for them. */
export function cacheReferencedImages(document: Document): void {
  void document;
}
