import { imageDisplaySource } from '../../library/images/imageReference';
import type { ReactNode } from 'react';
import type { DesktopImageServices } from '../services/editorServices';
import { coverRatioParts } from './coverRatio';
import { useCoverSource } from './CoverImage';

export interface CoverBannerProps {
  coverRatio: string;
  coverImageSource: string;
  desktop?: DesktopImageServices;
  failedText: string;
  /** The title field, laid over the cover's lower part. */
  titleField: ReactNode;
}

/** The document's cover above its text, with the title over it; only the title while loading or after a failure. */
export function CoverBanner({ coverRatio, coverImageSource, desktop, failedText, titleField }: CoverBannerProps) {
  const resolved = useCoverSource(coverImageSource, desktop);
  if (resolved.state !== 'ready') {
    return (
      <div className="vantrel-doc-title-wrap">
        {resolved.state === 'failed' && <p className="vt-cover-failed mb-2 text-sm text-neutral-500">{failedText}</p>}
        {titleField}
      </div>
    );
  }
  const [width, height] = coverRatioParts(coverRatio);
  return (
    <div data-vantrel-document-cover="" className="relative mb-6 overflow-hidden rounded-xl" style={{ aspectRatio: `${width} / ${height}` }}>
      <img src={imageDisplaySource(resolved.url, 0, desktop?.serviceBase, desktop?.imageHostOrigin)} alt="" className="absolute inset-0 h-full w-full object-cover" />
      <div className="vantrel-doc-title-wrap vantrel-doc-title-overlay absolute inset-x-0 bottom-0 bg-gradient-to-t from-black/70 to-transparent px-6 pb-4 pt-12 text-white">
        {titleField}
      </div>
    </div>
  );
}
