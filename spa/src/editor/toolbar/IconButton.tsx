import type { LucideIcon } from 'lucide-react';

export interface IconButtonProps {
  label: string;
  /** The tooltip, when it says more than the label. */
  tooltip?: string;
  icon: LucideIcon;
  pressed?: boolean;
  tabbable?: boolean;
  disabled?: boolean;
  danger?: boolean;
  onPress: () => void;
}

/** A square toolbar button that keeps the editor's focus: it does not take the focus on press. */
export function IconButton({ label, tooltip, icon: Icon, pressed, tabbable = true, disabled, danger, onPress }: IconButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      title={tooltip ?? label}
      aria-pressed={pressed}
      disabled={disabled}
      data-danger={danger ? 'true' : undefined}
      tabIndex={tabbable ? 0 : -1}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPress}
      className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-md transition-colors hover:bg-neutral-100 disabled:pointer-events-none disabled:opacity-40 dark:hover:bg-neutral-800 ${
        pressed
          ? 'bg-neutral-200 text-neutral-950 dark:bg-neutral-700 dark:text-white'
          : danger
            ? 'text-red-600 dark:text-red-400'
            : 'text-neutral-600 dark:text-neutral-300'
      }`}
    >
      <Icon size={16} aria-hidden="true" />
    </button>
  );
}
