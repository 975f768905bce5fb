export function BrushDivider({ className = '' }: { className?: string }) {
  return (
    <div
      aria-hidden="true"
      className={`mx-auto h-[10px] rounded-full bg-gradient-to-r from-transparent via-[var(--ink-strong)] to-transparent ${className}`}
    />
  );
}
