import { invoke } from './bridge';

// Client of the shell's dialog plug-in (only what the page uses).

export type MessageDialogKind = 'info' | 'warning' | 'error';
export type MessageDialogButtons = 'Ok' | 'OkCancel' | 'YesNo';

export interface MessageDialogOptions {
  title?: string;
  kind?: MessageDialogKind;
  buttons?: MessageDialogButtons;
}

/** Shows a native message box; answers the label of the button pressed. */
export function showMessageDialog(message: string, options: MessageDialogOptions = {}): Promise<string> {
  return invoke<string>('plugin:dialog|message', { message, ...options });
}
