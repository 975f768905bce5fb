/**
 * The signed-in desktop home's code, apart from the sign-in screen that stands in its
 * place until then: the sign-in screen asks for it once someone is signing in.
 */
export const loadDesktopWorkspace = () => import('./DesktopWorkspace');
