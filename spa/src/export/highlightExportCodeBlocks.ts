import { codeLowlight } from '../editor/views/codeHighlight';

type HastChild = ReturnType<typeof codeLowlight.highlight>['children'][number];

function languageOf(code: Element): string | null {
  for (const token of Array.from(code.classList)) {
    if (!token.startsWith('language-')) continue;
    const name = token.slice('language-'.length).trim();
    if (name) return name;
  }
  return null;
}

function toDom(children: readonly HastChild[], document: Document): { nodes: Node[]; elements: number } {
  const nodes: Node[] = [];
  let elements = 0;
  for (const child of children) {
    if (child.type === 'text') {
      nodes.push(document.createTextNode(child.value));
    } else if (child.type === 'element') {
      const element = document.createElement(child.tagName);
      const names = child.properties?.className;
      if (Array.isArray(names) && names.length > 0) element.className = names.map(String).join(' ');
      const inner = toDom(child.children as HastChild[], document);
      element.append(...inner.nodes);
      elements += 1 + inner.elements;
      nodes.push(element);
    }
  }
  return { nodes, elements };
}

/** Highlights the code blocks under root in place; answers how many changed. */
export function highlightExportCodeBlocks(root: ParentNode): number {
  let changed = 0;
  for (const code of Array.from(root.querySelectorAll('pre > code'))) {
    const text = code.textContent ?? '';
    if (!text || code.querySelector('[class*="hljs-"]')) continue;
    const language = languageOf(code);
    let tree: ReturnType<typeof codeLowlight.highlight> | null = null;
    try {
      if (language && codeLowlight.registered(language)) tree = codeLowlight.highlight(language, text);
      else if (text.trim()) tree = codeLowlight.highlightAuto(text);
    } catch {
      tree = null;
    }
    if (!tree) continue;
    const { nodes, elements } = toDom(tree.children, code.ownerDocument);
    if (elements === 0) continue;
    code.replaceChildren(...nodes);
    changed += 1;
  }
  return changed;
}
