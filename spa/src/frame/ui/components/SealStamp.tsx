export function SealStamp({ label = '書', className = '' }: { label?: string; className?: string }) {
  return (
    <span
      aria-hidden="true"
      className={`vt-seal-stamp inline-flex items-center justify-center border-2 border-[var(--cinnabar)] bg-[var(--cinnabar-soft)] px-1 py-1.5 text-[var(--cinnabar)] ${className}`}
      style={{ writingMode: 'vertical-rl', fontFamily: '"KaiTi", "STKaiti", "Songti SC", serif' }}
    >
      {label}
    </span>
  );
}
