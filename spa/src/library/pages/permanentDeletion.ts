import { isDesktopApp } from '../../frame/desktop/bridge';
import { formatMessage } from '../../frame/i18n/formatMessage';
import { confirmAction } from '../../frame/ui/confirmAction';

/** The text that authorises deleting a document for good: its title, or "DELETE" when it has none. */
export function permanentDeletionConfirmation(title: string): string {
  return title.trim() === '' ? 'DELETE' : title;
}

export interface PermanentDeletionTexts {
  permanentWarning: string;
  typeToConfirm: string;
}

/**
 * Asks before a permanent deletion and answers the confirmation text to send, or null when the
 * user backs out. The shell's native warning is enough; a browser also asks for the text typed.
 */
export async function askPermanentDeletion(
  title: string,
  texts: PermanentDeletionTexts,
  prompt: (message: string) => string | null = (message) => window.prompt(message),
): Promise<string | null> {
  if (!(await confirmAction(texts.permanentWarning))) return null;
  const confirmation = permanentDeletionConfirmation(title);
  if (isDesktopApp()) return confirmation;
  return prompt(formatMessage(texts.typeToConfirm, { title: confirmation }));
}
