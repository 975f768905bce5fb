import { isDarkExportBackground, lastBackgroundValue } from './themeColors';

export const CODE_CHROME = {
  barHeightPx: 30,
  dotDiameterPx: 12,
  firstDotCentrePx: 20,
  dotGapPx: 8,
  lightDots: ['#ff5f56', '#ffbd2e', '#27c93f'],
  darkDots: ['#e0443e', '#dea123', '#1aab29'],
  radius: '6px',
  codePadding: '12px 16px 16px',
  lightShadow: '0 2px 10px rgba(0,0,0,0.14)',
  darkShadow: '0 2px 10px rgba(0,0,0,0.42)',
  fallbackBar: '#f6f8fa',
} as const;

/** Centre of each window dot from the bar's left edge. */
export function codeChromeDotCentres(): number[] {
  const step = CODE_CHROME.dotDiameterPx + CODE_CHROME.dotGapPx;
  return [0, 1, 2].map((i) => CODE_CHROME.firstDotCentrePx + i * step);
}

/** The publishing step keeps inline styles held in this attribute. */
export const KEEP_STYLE_ATTRIBUTE = 'data-wechat-keep-style';

function keepStyle(element: HTMLElement, style: string): void {
  element.setAttribute('style', style);
  element.setAttribute(KEEP_STYLE_ATTRIBUTE, style);
}

/**
 * Gives every `pre` that wraps a `code` element the window-style header bar,
 * as inline styles so that it survives in exported and published HTML.
 */
export function inlineCodeBlockChrome(root: ParentNode, codeBlockDeclarations: string): number {
  const dark = isDarkExportBackground(codeBlockDeclarations);
  const dots = dark ? CODE_CHROME.darkDots : CODE_CHROME.lightDots;
  const shadow = dark ? CODE_CHROME.darkShadow : CODE_CHROME.lightShadow;
  const bar = lastBackgroundValue(codeBlockDeclarations) ?? CODE_CHROME.fallbackBar;
  let decorated = 0;
  for (const pre of Array.from(root.querySelectorAll('pre'))) {
    const code = pre.firstElementChild as HTMLElement | null;
    if (!code || code.tagName !== 'CODE') continue;
    const doc = pre.ownerDocument;
    const header = doc.createElement('div');
    keepStyle(
      header,
      `display:block;background:${bar};height:${CODE_CHROME.barHeightPx}px;line-height:${CODE_CHROME.barHeightPx}px;` +
        `padding-left:14px;font-size:0;border-radius:${CODE_CHROME.radius} ${CODE_CHROME.radius} 0 0;`,
    );
    dots.forEach((colour, index) => {
      const dot = doc.createElement('span');
      dot.textContent = '●';
      keepStyle(
        dot,
        `font-family:Arial,sans-serif;font-size:17px;line-height:${CODE_CHROME.barHeightPx}px;vertical-align:middle;` +
          `color:${colour};${index > 0 ? `margin-left:${CODE_CHROME.dotGapPx}px;` : ''}`,
      );
      header.appendChild(dot);
    });
    pre.insertBefore(header, pre.firstChild);
    keepStyle(pre, `${pre.getAttribute('style') ?? ''}padding:0;border-radius:${CODE_CHROME.radius};box-shadow:${shadow};`);
    keepStyle(
      code,
      `${code.getAttribute('style') ?? ''}display:block;padding:${CODE_CHROME.codePadding};` +
        `border-radius:0 0 ${CODE_CHROME.radius} ${CODE_CHROME.radius};`,
    );
    decorated += 1;
  }
  return decorated;
}

