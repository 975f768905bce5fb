/** Shown while a route's module loads; the same text in every language. */
export function PendingPage() {
  return <div className="flex min-h-[40vh] items-center justify-center text-sm text-[var(--ink-faint)]">加载中…</div>;
}
