import { prepareImportedImage } from '../../library/images/compression/prepareImportedImage';
import { confirmAction } from '../ui/confirmAction';

/**
 * Development shells carry an automation hook for end-to-end tests; there, and only there,
 * the page lends those tests what they cannot reach from outside. Release shells have no
 * such hook, so nothing is exposed.
 */
export function exposeShellTestHooks(target: Window = window): void {
  if (!('__VANTREL_TEST_MENU__' in target) || '__VANTREL_TEST_PAGE__' in target) return;
  Object.defineProperty(target, '__VANTREL_TEST_PAGE__', { value: Object.freeze({ confirmAction, prepareImportedImage }) });
}
