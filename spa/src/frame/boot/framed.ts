/**
 * True when the page runs inside a frame. The page never starts there: a
 * frame of the app's own origin could reach the shell's bridge in its parent,
 * and a site framing the web app could trick its user into clicks.
 */
export interface FrameView {
  readonly top: unknown;
  readonly self: unknown;
}

export function isFramed(win: FrameView = window): boolean {
  try {
    return win.top !== win.self;
  } catch {
    return true;
  }
}
