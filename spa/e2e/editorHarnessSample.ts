/** A body that shows every kind of block, for looking at themes. */
export const EDITOR_HARNESS_SAMPLE = `# Quarterly notes

A paragraph with **strong words**, *emphasis*, ~~struck text~~, \`inline code\` and [a link](https://example.com). Inline math such as $e^{i\\pi} + 1 = 0$ sits in the line.

## Why it matters

> Good writing is rewriting. A quote holds a thought the reader should keep.

- First point with a little detail
- Second point
  - A nested point

1. Step one
2. Step two

- [x] Done task
- [ ] Open task

### Code

\`\`\`typescript
// Sum the prices of the items in a basket.
export function total(items: { price: number }[]): number {
  return items.reduce((sum, item) => sum + item.price, 0);
}
\`\`\`

$$
\\int_0^1 x^2 \\, dx = \\frac{1}{3}
$$

| Plan | Price | Seats |
| --- | ---: | :---: |
| Basic | 5 | 1 |
| Team | 20 | 10 |

#### A smaller heading

---

The end.`;
