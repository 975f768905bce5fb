import { useParams } from '@tanstack/react-router';
import { useI18n } from '../frame/i18n/I18nProvider';
import { isDesktopApp } from '../frame/desktop/bridge';
import { useDocuments } from '../frame/query/library';
import { useSession } from '../frame/query/session';
import { DESKTOP_LOCAL_ACCOUNT_ID, isDesktopLocalModeSelected } from '../library/localMode/localMode';
import { EditorPane } from './EditorPane';
import { useDocumentSaver } from './useDocumentSaver';

function Workspace({ account, docId }: { account: string; docId: string | undefined }) {
  const { t } = useI18n();
  const saver = useDocumentSaver(account);
  // A browser follows other devices' saves through the document list's revisions.
  const documents = useDocuments(!isDesktopApp());
  if (!docId) return null;
  const localMode = account === DESKTOP_LOCAL_ACCOUNT_ID || isDesktopLocalModeSelected();
  return (
    <main className="vt-editor-page flex h-[calc(100vh-4rem)] min-h-0 flex-col">
      <EditorPane
        key={docId}
        docId={docId}
        remoteRevision={documents.data?.find((summary) => summary.docId === docId)?.revision}
        visible
        historyAvailable={!localMode}
        localMode={localMode}
        saver={saver}
        scrollStorageScope={account}
        notFound={<p className="px-6 py-24 text-center text-neutral-500">{t.editor.notFound}</p>}
      />
    </main>
  );
}

/** "/editor" and "/editor/$docId": one visible pane with the page's one saver. */
export function EditorPage() {
  const { t } = useI18n();
  const params = useParams({ strict: false }) as { docId?: string };
  const session = useSession();
  if (session.isPending) return <p className="px-6 py-24 text-center text-neutral-500">{t.editor.loading}</p>;
  const account = session.data?.user?.authUserId;
  if (!account) return <p className="px-6 py-24 text-center text-neutral-500">{t.editor.loginRequired}</p>;
  // A new account gets a new saver: drafts are per account.
  return <Workspace key={account} account={account} docId={params.docId} />;
}
