import { useCallback, useRef, useState } from 'react';
import { fetchAppResource } from '../frame/api/fetchAppResource';
import { trackProductEvent } from '../frame/api/operations/engagement';
import { lookupText, useI18n } from '../frame/i18n';
import { useDesktopMenuAction } from '../frame/ui/useDesktopMenuAction';
import { createExportRunner, EXPORT_KIND_BY_MENU_ACTION } from './exportRunner';
import { onScreenExportTarget } from './onScreenTarget';

/**
 * The native menu's four export actions on the document on screen. A failure
 * shows as one alert line until the next export starts.
 */
export function DesktopExportActions() {
  const { t } = useI18n();
  const runner = useRef(createExportRunner());
  const [failure, setFailure] = useState<string | null>(null);

  const onAction = useCallback(
    (action: string) => {
      const kind = EXPORT_KIND_BY_MENU_ACTION[action];
      if (!kind) return;
      setFailure(null);
      void runner
        .current(kind, onScreenExportTarget(), {
          texts: t.export,
          errorText: (code) => lookupText(t.errors, code),
          readImage: (source) => fetchAppResource(source),
          trackFirstExport: () => void trackProductEvent('first_export').catch(() => undefined),
        })
        .then((outcome) => {
          if (outcome.status === 'failed') setFailure(outcome.message);
        });
    },
    [t],
  );
  useDesktopMenuAction(onAction);

  if (!failure) return null;
  return (
    <p role="alert" className="vt-export-failure mx-4 my-2 text-sm text-red-700">
      {failure}
    </p>
  );
}
