import { isDesktopApp } from '../desktop/bridge';
import { showMessageDialog } from '../desktop/dialog';

export interface ConfirmImplementations {
  browser?: (message: string) => Promise<boolean>;
  desktop?: (message: string) => Promise<boolean>;
}

const browserConfirm = (message: string) => Promise.resolve(window.confirm(message));

// In the shell window.confirm answers at once, so the question goes to a
// native message box; only its Ok button confirms.
const desktopConfirm = async (message: string) =>
  (await showMessageDialog(message, { title: 'Vantrel', kind: 'warning', buttons: 'OkCancel' })) === 'Ok';

/** The one way to ask the user to confirm; always await it. */
export function confirmAction(message: string, implementations: ConfirmImplementations = {}): Promise<boolean> {
  if (isDesktopApp()) return (implementations.desktop ?? desktopConfirm)(message);
  return (implementations.browser ?? browserConfirm)(message);
}

/** Tells the user something went wrong: a native message box in the shell, an alert in a browser. */
export function alertMessage(message: string): void {
  if (isDesktopApp()) void showMessageDialog(message, { title: 'Vantrel', kind: 'error', buttons: 'Ok' }).catch(() => undefined);
  else window.alert(message);
}
