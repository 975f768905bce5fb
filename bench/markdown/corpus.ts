// A mixed body of about `bytes` characters: paragraphs with marks, links and math,
// headings, lists of three kinds, tables with widths, code and block math.
const BLOCKS = [
  (n: number) => `## Section ${n}`,
  (n: number) => `Paragraph ${n} with **bold**, *italic*, \`code\`, a [link](https://example.com/${n}) and $x_${n}^2$ math.`,
  (n: number) => `- first item ${n}\n- second item with ~~strike~~\n  - nested ${n}`,
  (n: number) => `1. one ${n}\n2. two\n3. three`,
  (n: number) => `- [ ] open task ${n}\n\n- [x] done task`,
  (n: number) => `<!-- vantrel-table-widths: 120,,240 -->\n| a${n} | b | c |\n| :-- | --: | --- |\n| 1 | 2 \\| 3 | \`x\` |`,
  (n: number) => `\`\`\`ts\nconst value${n} = compute(${n});\nconsole.log(value${n});\n\`\`\``,
  (n: number) => `$$\n\\sum_{i=0}^{${n}} i^2\n$$`,
  (n: number) => `> Quoted ${n} text\n>\n> with two paragraphs`,
  (n: number) => `Plain prose ${n} that runs on for a while, with an escaped \\* star and a_snake_word.`,
];

export function mixedMarkdown(bytes: number): { text: string; blocks: number } {
  const parts: string[] = [];
  let length = 0;
  let n = 0;
  while (length < bytes) {
    const block = BLOCKS[n % BLOCKS.length](n);
    parts.push(block);
    length += block.length + 2;
    n++;
  }
  return { text: parts.join('\n\n'), blocks: n };
}
