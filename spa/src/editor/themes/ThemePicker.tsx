import { ChevronDown, Palette } from 'lucide-react';
import type { EditorTexts } from '../services/editorTexts';
import { documentThemeLabel, groupedDocumentThemes } from './documentThemes';

export interface ThemePickerProps {
  value: string;
  onChange: (id: string) => void;
  texts: Pick<EditorTexts, 'themeNone' | 'wechatThemeLabel' | 'wechatThemeGroups' | 'wechatThemeNames'>;
}

export function ThemePicker({ value, onChange, texts }: ThemePickerProps) {
  const label = value ? documentThemeLabel(value, texts.wechatThemeNames) : texts.themeNone;
  return (
    <span className="vt-theme-picker relative inline-flex h-8 items-center gap-1.5 rounded-md px-2 text-sm text-neutral-700 hover:bg-neutral-100 dark:text-neutral-200 dark:hover:bg-neutral-800">
      <Palette size={15} aria-hidden="true" />
      <span className="max-w-[10rem] truncate">{label}</span>
      <ChevronDown size={14} aria-hidden="true" />
      {/* The native list lies transparent over the button so the platform's own picker opens. */}
      <select
        title={texts.wechatThemeLabel}
        aria-label={texts.wechatThemeLabel}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className="absolute inset-0 h-full w-full cursor-pointer opacity-0"
      >
        <option value="">{texts.themeNone}</option>
        {groupedDocumentThemes().map((group) => (
          <optgroup key={group.key} label={texts.wechatThemeGroups[group.key] ?? group.key}>
            {group.themes.map((theme) => (
              <option key={theme.id} value={theme.id}>
                {documentThemeLabel(theme.id, texts.wechatThemeNames)}
              </option>
            ))}
          </optgroup>
        ))}
      </select>
    </span>
  );
}
