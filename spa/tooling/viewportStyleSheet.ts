// Keeps a window resize across a width breakpoint cheap in Blink.
//
// When a media query's result changes, Blink rebuilds the rule set of the
// style sheet holding it. If that sheet declares cascade layers (Tailwind's
// output always does), the rebuild counts as a layer change: the layer map,
// @property registrations and @keyframes are rebuilt and every element of the
// page is restyled, 15-25 ms for the documents page. Moving the rules under
// viewport-size media queries into a second sheet with no layers makes the flip
// re-match only the elements carrying those classes.
//
// Lifted out of their layer, the rules become unlayered. Tailwind puts them in
// its last layer (utilities), after the utilities they refine, so they still win
// over every layered rule as before; the second sheet is linked right after the
// first, so they keep their order among the page's own unlayered rules, which
// sit before them in the first sheet and must outrank them by specificity, as
// they did.
import postcss, { type AtRule, type ChildNode, type Container, type Root } from 'postcss';
import type { Plugin } from 'vite';

const VIEWPORT_FEATURE = /\b(?:min-|max-)?(?:width|height|aspect-ratio|orientation)\b/;

function isViewportMedia(node: AtRule): boolean {
  return node.name.toLowerCase() === 'media' && VIEWPORT_FEATURE.test(node.params);
}

function isLayer(node: Container): boolean {
  return node.type === 'atrule' && (node as AtRule).name.toLowerCase() === 'layer';
}

/** The media block wrapped in copies of its enclosing blocks other than layers (such as @supports). */
function withoutLayers(media: AtRule): ChildNode {
  let node: ChildNode = media.clone();
  for (let parent = media.parent as Container | undefined; parent && parent.type !== 'root'; parent = parent.parent as Container | undefined) {
    if (isLayer(parent)) continue;
    const wrapper = (parent as Container).clone({ nodes: [] }) as Container & ChildNode;
    wrapper.append(node);
    node = wrapper;
  }
  return node;
}

/**
 * Splits a built style sheet into the sheet without its viewport-size media
 * rules (`main`) and those rules, unlayered and in their order, each inside
 * copies of its other enclosing blocks (`viewport`, empty when there are none).
 */
export function splitViewportMediaRules(css: string): { main: string; viewport: string } {
  const root: Root = postcss.parse(css);
  const moved: ChildNode[] = [];
  root.walkAtRules((node) => {
    if (!isViewportMedia(node)) return;
    moved.push(withoutLayers(node));
    // An emptied layer block stays: its first mention may be what orders the layer.
    node.remove();
  });
  const viewport = postcss.root();
  for (const node of moved) viewport.append(node);
  return { main: root.toString(), viewport: moved.length ? viewport.toString() : '' };
}

/**
 * Build plugin: every style sheet the page links in its HTML loses its
 * viewport-size media rules to a sheet of their own, linked right after it.
 */
export function viewportStyleSheetPlugin(): Plugin {
  return {
    name: 'vantrel:viewport-style-sheet',
    apply: 'build',
    enforce: 'post',
    generateBundle(_options, bundle) {
      for (const html of Object.values(bundle)) {
        if (html.type !== 'asset' || !html.fileName.endsWith('.html')) continue;
        let page = String(html.source);
        for (const link of page.match(/<link rel="stylesheet"[^>]*>/g) ?? []) {
          const href = /href="\/([^"]+)"/.exec(link)?.[1];
          const sheet = href ? bundle[href] : undefined;
          if (!sheet || sheet.type !== 'asset') continue;
          const { main, viewport } = splitViewportMediaRules(String(sheet.source));
          if (!viewport) continue;
          sheet.source = main;
          const name = (sheet.names[0] ?? 'style.css').replace(/\.css$/, '-viewport.css');
          const fileName = this.getFileName(this.emitFile({ type: 'asset', name, source: viewport }));
          page = page.replace(link, `${link}\n    ${link.replace(`/${href}`, `/${fileName}`)}`);
        }
        html.source = page;
      }
    },
  };
}
