import { layoutDefaultCover, type DefaultCoverLayout } from './defaultCoverLayout';

// Draws the default cover (logo, title, brand line) in a canvas and encodes it as JPEG.

export interface CoverImageData {
  base64: string;
  mimeType: string;
  ratio?: string;
  width?: number;
  height?: number;
}

export const LOGO_URL = '/logo.png';
const LOGO_TIMEOUT_MS = 3000;
const JPEG_QUALITY = 0.9;

export function coverDataUrl(cover: Pick<CoverImageData, 'base64' | 'mimeType'>): string {
  return `data:${cover.mimeType};base64,${cover.base64}`;
}

/** The logo image, or null when it does not load within three seconds. */
function loadLogo(): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const image = new Image();
    const timer = setTimeout(() => resolve(null), LOGO_TIMEOUT_MS);
    image.onload = () => {
      clearTimeout(timer);
      resolve(image);
    };
    image.onerror = () => {
      clearTimeout(timer);
      resolve(null);
    };
    image.src = LOGO_URL;
  });
}

function drawLogo(context: CanvasRenderingContext2D, { left, top, size }: DefaultCoverLayout['logo'], logo: HTMLImageElement | null): void {
  if (logo) {
    context.drawImage(logo, left, top, size, size);
    return;
  }
  context.fillStyle = '#16654f';
  context.beginPath();
  context.arc(left + size / 2, top + size / 2, size / 2, 0, Math.PI * 2);
  context.fill();
  context.fillStyle = '#f7f5ee';
  context.font = '700 42px system-ui, -apple-system, sans-serif';
  context.textAlign = 'center';
  context.textBaseline = 'middle';
  context.fillText('V', left + size / 2, top + size / 2 + 2);
}

export function drawDefaultCover(context: CanvasRenderingContext2D, layout: DefaultCoverLayout, logo: HTMLImageElement | null): void {
  const { width, height, title, brand } = layout;
  const gradient = context.createLinearGradient(0, 0, width, height);
  gradient.addColorStop(0, '#f7f5ee');
  gradient.addColorStop(1, '#dcefe7');
  context.fillStyle = gradient;
  context.fillRect(0, 0, width, height);
  context.strokeStyle = 'rgba(22, 101, 79, 0.18)';
  context.lineWidth = 2;
  context.strokeRect(18, 18, width - 36, height - 36);
  drawLogo(context, layout.logo, logo);

  context.fillStyle = '#163d31';
  context.font = title.font;
  context.textAlign = title.align;
  context.textBaseline = 'middle';
  const firstY = title.centerY - ((title.lines.length - 1) * title.lineHeight) / 2;
  title.lines.forEach((line, index) => context.fillText(line, title.x, firstY + index * title.lineHeight));

  context.fillStyle = 'rgba(22, 101, 79, 0.7)';
  context.font = brand.font;
  context.fillText(brand.text, brand.x, brand.y);
}

/** The drawn default cover for a title and ratio, or null when the page cannot draw or encode it. */
export async function renderDefaultCover(title: string, ratio: string, logo: Promise<HTMLImageElement | null> = loadLogo()): Promise<CoverImageData | null> {
  try {
    const canvas = document.createElement('canvas');
    const context = canvas.getContext('2d');
    if (!context) return null;
    const layout = layoutDefaultCover(title, ratio, (text, font) => {
      context.font = font;
      return context.measureText(text).width;
    });
    canvas.width = layout.width;
    canvas.height = layout.height;
    drawDefaultCover(context, layout, await logo);
    const url = canvas.toDataURL('image/jpeg', JPEG_QUALITY);
    const prefix = 'data:image/jpeg;base64,';
    if (!url.startsWith(prefix)) return null;
    return { base64: url.slice(prefix.length), mimeType: 'image/jpeg', ratio, width: layout.width, height: layout.height };
  } catch {
    return null;
  }
}
