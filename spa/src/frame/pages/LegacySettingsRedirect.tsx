import { useNavigate } from '@tanstack/react-router';
import { useEffect } from 'react';
import type { SettingsSection } from '../routes/search';
import { PendingPage } from './PendingPage';

/** The settings section an old dashboard address stands for. */
export function dashboardSection(hash: string): SettingsSection {
  const anchor = hash.replace(/^#/, '');
  return anchor === 'history-settings' || anchor === 'storage' ? 'storage' : 'general';
}

function SettingsRedirect({ section }: { section: SettingsSection }) {
  const navigate = useNavigate();
  useEffect(() => {
    const hash = window.location.hash.replace(/^#/, '');
    void navigate({ to: '/settings', search: { section }, hash, replace: true });
  }, [navigate, section]);
  return <PendingPage />;
}

export function DashboardPage() {
  return <SettingsRedirect section={dashboardSection(window.location.hash)} />;
}

export function AISettingsPage() {
  return <SettingsRedirect section="ai" />;
}
