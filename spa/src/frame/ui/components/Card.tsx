import type { ReactNode } from 'react';

export function Card({ children, className = '', hover = false, onClick }: { children?: ReactNode; className?: string; hover?: boolean; onClick?: () => void }) {
  const lift = hover ? 'transition duration-200 hover:-translate-y-0.5 hover:shadow-xl' : '';
  return (
    <div onClick={onClick} className={`rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] ${lift} ${className}`}>
      {children}
    </div>
  );
}
