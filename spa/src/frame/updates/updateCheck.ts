// A manual update check asked for from the menus. The updater takes the flag
// when it mounts, so a request made before it exists is not lost.

export const DESKTOP_UPDATE_CHECK_EVENT = 'vantrel:desktop-update-check';

let manualCheckRequested = false;

export function requestDesktopUpdateCheck(): void {
  manualCheckRequested = true;
  window.dispatchEvent(new Event(DESKTOP_UPDATE_CHECK_EVENT));
}

/** Whether a manual check was asked for since the last call; clears the request. */
export function takeManualUpdateCheck(): boolean {
  const requested = manualCheckRequested;
  manualCheckRequested = false;
  return requested;
}
