import { isLocalImageSource } from '../../library/images/imageReference';

export interface ArticleImage {
  src: string;
  alt: string;
}

/** The article's images a cover may use: web, data and local image addresses, absolute, with their alt text. */
export function collectArticleImages(html: string, origin: string): ArticleImage[] {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const images: ArticleImage[] = [];
  for (const image of Array.from(parsed.querySelectorAll('img'))) {
    const raw = image.getAttribute('src')?.trim();
    if (!raw) continue;
    let src: string;
    try {
      src = isLocalImageSource(raw) ? raw : new URL(raw, origin).href;
    } catch {
      continue;
    }
    if (/^(?:https?|data):/i.test(src) || isLocalImageSource(src)) images.push({ src, alt: (image.getAttribute('alt') ?? '').trim() });
  }
  return images;
}
