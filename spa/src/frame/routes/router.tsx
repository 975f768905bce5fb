import { createRouter } from '@tanstack/react-router';
import { PendingPage } from '../pages/PendingPage';
import { routeTree } from './routeTree';

export function createAppRouter() {
  return createRouter({ routeTree, notFoundMode: 'root', defaultPendingComponent: PendingPage });
}

export type AppRouter = ReturnType<typeof createAppRouter>;

declare module '@tanstack/react-router' {
  interface Register {
    router: AppRouter;
  }
}
