export type SerialQueue = <T>(task: () => Promise<T> | T) => Promise<T>;

/**
 * Each task starts only once every earlier task has settled, so a read-then-
 * write task never sees another queued write in between. A failed task hands
 * its failure to its own caller and does not hold up the next one.
 */
export function createSerialQueue(): SerialQueue {
  let tail: Promise<unknown> = Promise.resolve();
  return <T>(task: () => Promise<T> | T): Promise<T> => {
    const run = tail.then(() => task());
    tail = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  };
}

/** Every row write of the library goes through this queue. */
export const offlineWriteQueue: SerialQueue = createSerialQueue();
/** Inserts into and clearing of the hosted-image cache. */
export const imageCacheQueue: SerialQueue = createSerialQueue();
