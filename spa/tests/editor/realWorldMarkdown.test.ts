import { readFileSync } from 'node:fs';
import type Token from 'markdown-it/lib/token.mjs';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { describe, expect, it } from 'vitest';
import { isAllowedImageSource, isAllowedLinkAddress } from '../../src/editor/addresses';
import { createDocumentMarkdownIt } from '../../src/editor/markdown/parser';
import { installedReadmes } from './installedReadmes';
import { codec } from './markdownCodec';

function tokenTargets(markdown: string): { links: Set<string>; images: Set<string> } {
  const links = new Set<string>();
  const images = new Set<string>();
  const walk = (tokens: Token[]) => {
    for (const token of tokens) {
      // A link without a target ("[text]()") has nothing to keep.
      if (token.type === 'link_open' && token.attrGet('href') && isAllowedLinkAddress(token.attrGet('href'))) links.add(token.attrGet('href')!);
      if (token.type === 'image' && isAllowedImageSource(token.attrGet('src'))) images.add(token.attrGet('src')!.trim());
      if (token.children) walk(token.children);
    }
  };
  walk(createDocumentMarkdownIt().parse(markdown, { frontMatter: true }));
  return { links, images };
}

function docTargets(doc: ProseMirrorNode): { links: Set<string>; images: Set<string> } {
  const links = new Set<string>();
  const images = new Set<string>();
  doc.descendants((node) => {
    if (node.type.name === 'image') {
      images.add(node.attrs.src);
      if (node.attrs.linkHref) links.add(node.attrs.linkHref);
    }
    for (const mark of node.marks) if (mark.type.name === 'link') links.add(mark.attrs.href);
  });
  return { links, images };
}

/** The text a reader sees: block by block, with white space as it renders. */
function visibleText(doc: ProseMirrorNode): string {
  const blocks: string[] = [];
  doc.descendants((node) => {
    if (!node.isTextblock) return true;
    blocks.push(node.textContent.replace(/\s+/g, ' ').trim());
    return false;
  });
  return blocks.join('\n');
}

describe('real-world Markdown', () => {
  it('every installed README loads, saves and loads again with its text, links and images', () => {
    const files = installedReadmes();
    let links = 0;
    let images = 0;
    for (const file of files) {
      const body = readFileSync(file, 'utf8');
      const loaded = codec.parse(body);
      const stored = codec.serialize(loaded);
      const reloaded = codec.parse(stored);
      const context = { file };
      expect({ ...context, text: visibleText(reloaded) }).toEqual({ ...context, text: visibleText(loaded) });
      const wanted = tokenTargets(body);
      const first = docTargets(loaded);
      const again = docTargets(reloaded);
      expect({ ...context, missing: [...wanted.links].filter((href) => !first.links.has(href)) }).toEqual({ ...context, missing: [] });
      expect({ ...context, missing: [...wanted.images].filter((src) => !first.images.has(src)) }).toEqual({ ...context, missing: [] });
      expect({ ...context, links: [...again.links], images: [...again.images] }).toEqual({ ...context, links: [...first.links], images: [...first.images] });
      expect({ ...context, stored: codec.serialize(reloaded) }).toEqual({ ...context, stored });
      links += first.links.size;
      images += first.images.size;
    }
    console.log(`real-world Markdown: ${files.length} READMEs, ${links} distinct link targets and ${images} image sources kept`);
    expect(files.length).toBeGreaterThan(0);
  }, 300_000);
});
