// Raised each time the signed-in account changes, so that answers that were in
// flight across the change can be told apart and refused.

let generation = 0;

export function sessionGeneration(): number {
  return generation;
}

export function raiseSessionGeneration(): void {
  generation += 1;
}
