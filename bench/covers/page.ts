import { renderDefaultCover } from '../../spa/src/workspace/covers/renderDefaultCover';

const RUNS = 15;

export async function run(): Promise<{ median: number; width: number; height: number; bytes: number }> {
  const times: number[] = [];
  let last = null as Awaited<ReturnType<typeof renderDefaultCover>>;
  for (let i = 0; i < RUNS; i += 1) {
    const start = performance.now();
    // The logo is fetched once by the page; here it is absent, so the drawn mark stands in.
    last = await renderDefaultCover(`A fairly long article title that wraps over more than one line, run ${i}`, '2.35:1', Promise.resolve(null));
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(RUNS / 2)], width: last?.width ?? 0, height: last?.height ?? 0, bytes: Math.floor(((last?.base64.length ?? 0) * 3) / 4) };
}
