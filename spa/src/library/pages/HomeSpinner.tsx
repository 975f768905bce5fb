import { Loader2 } from 'lucide-react';

/** The home page's loading line. */
export function HomeSpinner({ label }: { label: string }) {
  return (
    <div role="status" className="flex items-center justify-center gap-2 py-10 text-sm text-[var(--ink-faint)]">
      <Loader2 aria-hidden="true" className="h-4 w-4 animate-spin" />
      {label}
    </div>
  );
}
