import { dictionaries } from '../i18n/dictionaries';
import { detectLocale } from '../i18n/detectLocale';

/**
 * A boot that fails (no "#root", a mount that throws) would otherwise leave an empty page
 * and an unhandled rejection: the page says so in plain text instead.
 */
export function showBootFailure(error: unknown, ownerDocument: Document = document): void {
  console.error('Vantrel failed to start', error);
  const message = ownerDocument.createElement('p');
  message.setAttribute('role', 'alert');
  message.className = 'vt-boot-failure';
  message.textContent = dictionaries[detectLocale()].common.bootFailed;
  (ownerDocument.getElementById('root') ?? ownerDocument.body).replaceChildren(message);
}
