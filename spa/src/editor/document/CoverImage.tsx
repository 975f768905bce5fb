import { useEffect, useState } from 'react';
import { imageDisplaySource } from '../../library/images/imageReference';
import type { DesktopImageServices } from '../services/editorServices';

export type CoverSourceState = { state: 'resolving' } | { state: 'ready'; url: string } | { state: 'failed' };

const PASSES_AS_IS = /^(?:https?:|data:|blob:)/i;

/**
 * What a cover source shows: in a browser the source itself; in the shell the
 * offline store's displayable URL (local and cached images become data URLs),
 * falling back to web and data addresses as they are.
 */
export async function resolveCoverSource(source: string, desktop: DesktopImageServices | undefined): Promise<string | null> {
  const trimmed = source.trim();
  if (!trimmed) return null;
  if (!desktop) return trimmed;
  const resolved = await desktop.resolveImageSource(trimmed).catch(() => null);
  return resolved ?? (PASSES_AS_IS.test(trimmed) ? trimmed : null);
}

export function useCoverSource(source: string, desktop: DesktopImageServices | undefined): CoverSourceState {
  const [resolved, setResolved] = useState<CoverSourceState>({ state: 'resolving' });
  useEffect(() => {
    let current = true;
    setResolved({ state: 'resolving' });
    void resolveCoverSource(source, desktop).then((url) => current && setResolved(url ? { state: 'ready', url } : { state: 'failed' }));
    return () => {
      current = false;
    };
  }, [source, desktop]);
  return resolved;
}

export interface CoverImageProps {
  source: string;
  alt: string;
  desktop?: DesktopImageServices;
  failedText: string;
  className?: string;
  /** Reported once the image finally fails to load. */
  onFailed?: () => void;
}

/** A cover from any source: a spinner while resolving, one retry on a load error, then the failure text. */
export function CoverImage({ source, alt, desktop, failedText, className, onFailed }: CoverImageProps) {
  const resolved = useCoverSource(source, desktop);
  const [retries, setRetries] = useState(0);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    setRetries(0);
    setFailed(false);
  }, [source]);

  if (resolved.state === 'resolving') {
    return <div className={`vt-cover-placeholder flex items-center justify-center bg-neutral-100 ${className ?? ''}`} aria-busy="true" />;
  }
  if (resolved.state === 'failed' || failed) {
    return (
      <div role="alert" className={`vt-cover-failed flex items-center justify-center bg-neutral-100 p-3 text-center text-sm text-neutral-600 ${className ?? ''}`}>
        {failedText}
      </div>
    );
  }
  const onError = () => {
    if (retries === 0 && !/^(?:data|blob):/i.test(resolved.url)) setRetries(1);
    else {
      setFailed(true);
      onFailed?.();
    }
  };
  return (
    <img
      src={imageDisplaySource(resolved.url, retries, desktop?.serviceBase, desktop?.imageHostOrigin)}
      alt={alt}
      className={`object-cover ${className ?? ''}`}
      onError={onError}
    />
  );
}
