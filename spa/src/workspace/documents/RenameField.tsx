import { Loader2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

export interface RenameFieldProps {
  initial: string;
  label: string;
  placeholder?: string;
  /** Read-only with a spinner while a save runs. */
  saving?: boolean;
  error?: string | null;
  onCommit: (value: string) => void;
  onCancel: () => void;
}

/** A name field that starts with the whole name selected; Enter or leaving commits, Escape cancels. */
export function RenameField({ initial, label, placeholder, saving = false, error = null, onCommit, onCancel }: RenameFieldProps) {
  const input = useRef<HTMLInputElement>(null);
  const [value, setValue] = useState(initial);
  // Enter commits, then the field's removal blurs it: one commit only.
  const settled = useRef(false);

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  useEffect(() => {
    if (!saving) settled.current = false;
  }, [saving]);

  const commit = () => {
    if (settled.current || saving) return;
    settled.current = true;
    onCommit(value);
  };

  return (
    <span className="flex min-w-0 flex-1 flex-col">
      <span className="flex min-w-0 items-center gap-1">
        <input
          ref={input}
          value={value}
          aria-label={label}
          aria-invalid={error ? true : undefined}
          placeholder={placeholder}
          readOnly={saving}
          className={`min-w-0 flex-1 rounded border bg-white px-1 py-0.5 text-sm outline-none dark:bg-neutral-900 ${error ? 'border-red-500' : 'border-blue-400'}`}
          onChange={(event) => setValue(event.target.value)}
          onClick={(event) => event.stopPropagation()}
          onDoubleClick={(event) => event.stopPropagation()}
          onPointerDown={(event) => event.stopPropagation()}
          onKeyDown={(event) => {
            event.stopPropagation();
            if (event.nativeEvent.isComposing) return;
            if (event.key === 'Enter') {
              event.preventDefault();
              commit();
            } else if (event.key === 'Escape') {
              event.preventDefault();
              if (!saving) {
                settled.current = true;
                onCancel();
              }
            }
          }}
          onBlur={commit}
        />
        {saving && <Loader2 aria-hidden="true" className="h-3.5 w-3.5 shrink-0 animate-spin text-neutral-400" />}
      </span>
      {error && (
        <span role="alert" className="truncate text-xs text-red-600">
          {error}
        </span>
      )}
    </span>
  );
}
