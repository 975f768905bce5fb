import type { KeyboardEvent } from 'react';

export interface TitleFieldProps {
  value: string;
  placeholder: string;
  onChange: (title: string) => void;
  /** Enter leaves the title for the start of the body. */
  onEnter: () => void;
}

/** Titles are one line: runs of line breaks become one space. */
export function singleLineTitle(text: string): string {
  return text.replace(/[\r\n]+/g, ' ');
}

export function TitleField({ value, placeholder, onChange, onEnter }: TitleFieldProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    onEnter();
  };
  // The wrapper mirrors the value so the style sheet can size the area to its text.
  return (
    <div className="vt-doc-title" data-title={value}>
      <textarea
        rows={1}
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => onChange(singleLineTitle(event.target.value))}
        onKeyDown={onKeyDown}
        className="w-full resize-none overflow-hidden bg-transparent text-3xl font-bold outline-none"
      />
    </div>
  );
}
