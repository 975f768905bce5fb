/**
 * The paper behind the landing and sign-in pages: grain, two drifting ink washes and an
 * optional cinnabar glow. Each wash is a soft-edged radial gradient rather than a blurred
 * disc: the web view paints without a GPU, and re-blurring a 384 px disc on every frame of
 * the drift took about 100 ms of the page's thread, at start-up too.
 */
export function PaperBackdrop({ withCinnabar = false }: { withCinnabar?: boolean }) {
  return (
    <div aria-hidden="true" className="vt-paper-grain pointer-events-none absolute inset-0 overflow-hidden">
      <div className="vt-ink-drift absolute top-0 left-[12%] h-96 w-96">
        <div className="vt-ink-wash absolute -inset-32 [--vt-wash:var(--ink-wash-strong)]" />
      </div>
      <div className="vt-ink-drift absolute top-20 right-[15%] h-80 w-80 [animation-delay:3s]">
        <div className="vt-ink-wash absolute -inset-32 [--vt-wash:var(--ink-wash)]" />
      </div>
      {withCinnabar && (
        <div className="absolute bottom-0 left-1/2 h-64 w-[60%] -translate-x-1/2 bg-gradient-to-t from-[var(--cinnabar-soft)] to-transparent blur-2xl" />
      )}
    </div>
  );
}
