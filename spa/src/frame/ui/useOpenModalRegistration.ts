import { useEffect } from 'react';
import { registerOpenModal } from './modals';

/** Counts the calling dialog as open for as long as `open` is true. */
export function useOpenModalRegistration(open: boolean): void {
  useEffect(() => (open ? registerOpenModal() : undefined), [open]);
}
