import { useEffect, useRef, useState } from 'react';

export interface LinkDialogProps {
  initialValue: string;
  texts: { linkPrompt: string; linkConfirm: string; linkCancel: string };
  /** Counts the dialog as an open modal; the answer releases it. */
  registerOpenModal: () => () => void;
  /** The entered text, or null when cancelled. */
  onAnswer: (value: string | null) => void;
}

/**
 * Asks for a link address inside the page: the shell answers the browser's
 * blocking prompt at once, so it cannot be used there.
 */
export function LinkDialog({ initialValue, texts, registerOpenModal, onAnswer }: LinkDialogProps) {
  const [value, setValue] = useState(initialValue);
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => registerOpenModal(), [registerOpenModal]);
  useEffect(() => {
    inputRef.current?.focus();
    inputRef.current?.select();
  }, []);

  return (
    <div
      className="fixed inset-0 z-50 flex items-start justify-center bg-black/30 pt-[20vh]"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onAnswer(null);
      }}
    >
      <form
        role="dialog"
        aria-modal="true"
        aria-label={texts.linkPrompt}
        className="w-[min(28rem,calc(100vw-2rem))] rounded-xl border border-neutral-200 bg-white p-4 shadow-xl dark:border-neutral-700 dark:bg-neutral-900"
        onSubmit={(event) => {
          event.preventDefault();
          onAnswer(value);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            onAnswer(null);
          }
        }}
      >
        <label className="mb-2 block text-sm font-medium text-neutral-800 dark:text-neutral-100">
          {texts.linkPrompt}
          <input
            ref={inputRef}
            type="text"
            inputMode="url"
            spellCheck={false}
            value={value}
            onChange={(event) => setValue(event.target.value)}
            className="mt-2 block w-full rounded-md border border-neutral-300 bg-transparent px-2 py-1.5 font-mono text-sm outline-none focus:border-neutral-500 dark:border-neutral-600"
          />
        </label>
        <div className="mt-3 flex justify-end gap-2 text-sm">
          <button type="button" className="rounded-md px-3 py-1.5 hover:bg-neutral-100 dark:hover:bg-neutral-800" onClick={() => onAnswer(null)}>
            {texts.linkCancel}
          </button>
          <button type="submit" className="rounded-md bg-neutral-900 px-3 py-1.5 text-white dark:bg-neutral-100 dark:text-neutral-900">
            {texts.linkConfirm}
          </button>
        </div>
      </form>
    </div>
  );
}
