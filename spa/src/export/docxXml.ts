// Writes the element trees the docx library prepares for its parts as XML
// text, exactly as the small streaming XML writer it bundles does, without
// that writer's costs: it re-resolves every element into an intermediate
// record and shifts each child off the front of its parent's list, which on a
// body of tens of thousands of paragraphs took seconds.
//
// A tree is `{ name: value }`. A value that is a list holds children, an
// `{ _attr }` entry adds attributes, and a string or number in it stands for
// the text (it replaces the entry before it, as in that writer). A value that
// is an object may carry `_attr` and `_cdata`; anything else is the text.
// `{ [RAW_XML]: text }` is XML text written as it is.

export type XmlTree = { [name: string]: unknown };

const ESCAPED = /[&"<>']/g;
const ENTITY: Record<string, string> = { '&': '&amp;', '"': '&quot;', "'": '&apos;', '<': '&lt;', '>': '&gt;' };

/** The name of an element that stands for XML text already written. */
export const RAW_XML = '#written-xml';

/** Text or an attribute value as the XML writer escapes it. */
export function escapeXml(value: unknown): string {
  return typeof value === 'string' ? value.replace(ESCAPED, (character) => ENTITY[character]) : String(value);
}

function attributes(out: string[], record: Record<string, unknown>): void {
  for (const key of Object.keys(record)) out.push(`${key}="${escapeXml(record[key])}"`);
}

function write(tree: unknown, out: string[]): void {
  if (typeof tree !== 'object' || tree === null) {
    out.push(escapeXml(tree));
    return;
  }
  const name = Object.keys(tree)[0];
  const value = (tree as XmlTree)[name];
  if (name === RAW_XML) {
    out.push(value as string);
    return;
  }
  const attrs: string[] = [];
  // Entries of the content: text already escaped, child trees, or nothing (written as no text).
  const content: unknown[] = [];
  if (typeof value === 'object' && value !== null) {
    const record = value as { _attr?: Record<string, unknown>; _cdata?: string };
    if (record._attr) attributes(attrs, record._attr);
    if (record._cdata) content.push(`${`<![CDATA[${record._cdata}`.replace(/\]\]>/g, ']]]]><![CDATA[>')}]]>`);
    if (Array.isArray(value)) {
      content.push('');
      let text = false;
      for (const entry of value) {
        if (typeof entry === 'object' && entry !== null) {
          if (Object.keys(entry)[0] === '_attr') attributes(attrs, (entry as { _attr: Record<string, unknown> })._attr);
          else content.push(entry);
        } else {
          content.pop();
          text = true;
          content.push(escapeXml(entry));
        }
      }
      if (!text) content.push('');
    }
  } else if (value !== null) {
    content.push(value === undefined ? undefined : escapeXml(value));
  }
  const open = name ? `<${name}${attrs.length ? ` ${attrs.join(' ')}` : ''}` : attrs.length ? ` ${attrs.join(' ')}` : '';
  if (content.length === 0) {
    out.push(name ? `${open}/>` : open);
    return;
  }
  out.push(name ? `${open}>` : open);
  for (const entry of content) {
    if (typeof entry === 'string') out.push(entry);
    else if (entry !== undefined) write(entry, out);
  }
  if (name) out.push(`</${name}>`);
}

/** The XML text of `tree`, without a declaration or indentation. */
export function xmlText(tree: unknown): string {
  const out: string[] = [];
  write(tree, out);
  return out.join('');
}
