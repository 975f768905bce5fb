// One count of open dialogs per page. Global shortcuts and native-menu actions
// stand still while it is above zero.

let openModalCount = 0;

/** Counts a dialog as open; the answer releases it, effective once only. */
export function registerOpenModal(): () => void {
  openModalCount += 1;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    openModalCount = Math.max(0, openModalCount - 1);
  };
}

export function hasOpenModal(): boolean {
  return openModalCount > 0;
}

export function isOnlyOpenModal(): boolean {
  return openModalCount === 1;
}
