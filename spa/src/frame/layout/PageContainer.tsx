import { useRouterState } from '@tanstack/react-router';
import type { ReactNode } from 'react';
import { pageWidthClass } from '../routes/routeMatching';

/** A page's content block, as wide as its area of the application allows. */
export function PageContainer({ children, className = '' }: { children?: ReactNode; className?: string }) {
  const pathname = useRouterState({ select: (state) => state.location.pathname });
  return <div className={`${pageWidthClass(pathname)} ${className}`.trim()}>{children}</div>;
}
