// The numbers of imported-image compression, and the sizes of its ladder.

export const COMPRESSION_LIMIT_BYTES = 10 * 1024 * 1024;
export const REENCODE_THRESHOLD_BYTES = 1024 * 1024;
export const FIRST_STEP_MAX_DIMENSION = 2560;
export const MAX_IMAGE_PIXELS = 50_000_000;
export const ACCEPTANCE_RATIO = 0.9;
export const DEFAULT_QUALITY = 0.85;

export const COMPRESSION_LADDER: ReadonlyArray<{ dimension: number; quality: number }> = [
  { dimension: 2560, quality: 0.85 },
  { dimension: 1920, quality: 0.78 },
  { dimension: 1280, quality: 0.68 },
  { dimension: 960, quality: 0.58 },
  { dimension: 640, quality: 0.5 },
];

export interface StepSize {
  width: number;
  height: number;
}

export function stepSize(width: number, height: number, dimension: number): StepSize {
  const scale = Math.min(1, dimension / Math.max(1, width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** The ladder's steps with their sizes, leaving out a step whose size equals the one before. */
export function ladderSteps(width: number, height: number): Array<StepSize & { quality: number }> {
  const steps: Array<StepSize & { quality: number }> = [];
  for (const { dimension, quality } of COMPRESSION_LADDER) {
    const size = stepSize(width, height, dimension);
    const previous = steps[steps.length - 1];
    if (previous && previous.width === size.width && previous.height === size.height) continue;
    steps.push({ ...size, quality });
  }
  return steps;
}
