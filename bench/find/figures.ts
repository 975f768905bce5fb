// The summary each find benchmark prints for a set of timings, in both engines' runs.
export interface Figures {
  median: number;
  p95: number;
  max: number;
  count: number;
}

export function figures(samples: number[]): Figures {
  const sorted = [...samples].sort((a, b) => a - b);
  return {
    median: sorted[Math.floor(sorted.length / 2)],
    p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))],
    max: sorted[sorted.length - 1],
    count: sorted.length,
  };
}
