export function PaperBackdrop({ withCinnabar = false }: { withCinnabar?: boolean }) {
  return (
    <div aria-hidden="true" className="vt-paper-grain pointer-events-none absolute inset-0 overflow-hidden">
      <div className="vt-ink-drift absolute top-0 left-[12%] h-96 w-96 rounded-full bg-[var(--ink-wash-strong)] blur-3xl" />
      <div className="vt-ink-drift absolute top-20 right-[15%] h-80 w-80 rounded-full bg-[var(--ink-wash)] blur-3xl [animation-delay:3s]" />
      {withCinnabar && (
        <div className="absolute bottom-0 left-1/2 h-64 w-[60%] -translate-x-1/2 bg-gradient-to-t from-[var(--cinnabar-soft)] to-transparent blur-2xl" />
      )}
    </div>
  );
}
