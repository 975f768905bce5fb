/**
 * Load pre-pass: an image on a line of its own followed (after blank lines, or a backslash
 * line break) by an ATX heading is separated from it by exactly one blank line, so that
 * the heading is read as a heading and not as text of the image's paragraph.
 */

const IMAGE_LINE = /^(!\[.*\]\(.*\))[ \t]*(\\?)$/;
const BLANK_LINE = /^[ \t]*$/;
const HEADING_LINE = /^([ \t]*)(#{1,6}[ \t]+\S.*)$/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;

function isIndentedCode(indentation: string): boolean {
  return indentation.replace(/\t/g, '    ').length >= 4;
}

export function joinImageBeforeHeading(text: string): string {
  const lines = text.split('\n');
  const out: string[] = [];
  let fence: string | null = null;
  let changed = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (fence !== null) {
      if (new RegExp(`^ {0,3}${fence[0]}{${fence.length},}[ \\t]*$`).test(line)) fence = null;
      out.push(line);
      continue;
    }
    const opening = FENCE_OPEN.exec(line);
    if (opening && !(opening[1][0] === '`' && line.slice(opening[0].length).includes('`'))) {
      fence = opening[1];
      out.push(line);
      continue;
    }
    const image = IMAGE_LINE.exec(line);
    if (!image) {
      out.push(line);
      continue;
    }
    let next = i + 1;
    while (next < lines.length && BLANK_LINE.test(lines[next])) next++;
    const heading = next < lines.length ? HEADING_LINE.exec(lines[next]) : null;
    // After a blank line an indented "#" line is code, not a heading.
    const blankBetween = next > i + 1;
    if (!heading || (blankBetween && isIndentedCode(heading[1]))) {
      out.push(line);
      continue;
    }
    const joined = `${image[1]}\n\n${heading[2]}`;
    if (joined !== lines.slice(i, next + 1).join('\n')) changed = true;
    out.push(joined);
    i = next;
  }
  return changed ? out.join('\n') : text;
}
