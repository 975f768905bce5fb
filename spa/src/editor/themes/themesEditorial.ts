import {
  CJK_SERIF_FONT_STACK,
  MONO_FONT_STACK,
  SERIF_FONT_STACK,
  SHARED_IMG,
  SHARED_TABLE,
  SYSTEM_FONT_STACK,
  basicRules,
  darkBase,
  fontFamily,
  mergeRules,
  type DocumentTheme,
} from './themeShared';

// Themes whose character comes from type and rules on a white or paper page.

export const minimalTheme: DocumentTheme = {
  id: 'minimal',
  name: 'Minimal Black & White',
  hint: '黑白极简，适合大多数文章',
  group: '推荐默认',
  rules: {
    body: `${fontFamily(SYSTEM_FONT_STACK)}font-size:16px;line-height:1.82;color:#2b2b2b;background:#fff;`,
    h1: 'font-size:24px;line-height:1.35;font-weight:800;margin:34px 0 24px;color:#111;padding-bottom:16px;border-bottom:1px solid #111;',
    h2: 'font-size:19px;line-height:1.45;font-weight:800;margin:42px 0 14px;color:#111;border-left:4px solid #111;padding-left:10px;',
    h3: 'font-size:17px;line-height:1.5;font-weight:760;margin:30px 0 10px;color:#222;',
    h4: 'font-size:16px;line-height:1.5;font-weight:700;margin:24px 0 8px;color:#333;',
    p: 'margin:12px 0;line-height:1.82;',
    blockquote: 'margin:20px 0;padding:13px 16px;border-left:3px solid #111;background:#f7f7f7;color:#555;',
    ul: 'margin:12px 0;padding-left:20px;',
    ol: 'margin:12px 0;padding-left:20px;',
    li: 'margin:7px 0;line-height:1.82;',
    strong: 'font-weight:850;color:#111;',
    em: 'font-style:italic;color:#333;',
    code: `${fontFamily(MONO_FONT_STACK)}background:#f2f2f2;color:#111;padding:2px 6px;border-radius:3px;font-size:14px;`,
    pre: 'background:#f2f2f2;color:#111;padding:14px 16px;overflow:auto;font-size:14px;line-height:1.6;border-radius:4px;',
    'pre code': 'background:none;padding:0;color:#111;font-size:14px;',
    hr: 'border:none;border-top:1px solid #e0e0e0;margin:32px 0;',
    a: 'color:#576b95;text-decoration:none;',
    img: `${SHARED_IMG}border-radius:4px;`,
    table: SHARED_TABLE,
    th: 'border:1px solid #ddd;padding:8px 10px;background:#f5f5f5;font-weight:700;text-align:left;',
    td: 'border:1px solid #ddd;padding:8px 10px;',
  },
  dark: mergeRules(darkBase('#e4e4e7'), {
    h1: 'color:#fff;border-color:#52525b;',
    h2: 'color:#fff;border-left-color:#fff;',
    h3: 'color:#e4e4e7;',
    h4: 'color:#a1a1aa;',
    strong: 'color:#fff;',
  }),
};

export const mediumTheme: DocumentTheme = {
  id: 'medium',
  name: 'Longform Essay',
  hint: '衬线长文，适合随笔与深度阅读',
  group: '经典媒体',
  rules: {
    ...basicRules({
      font: SERIF_FONT_STACK, lineHeight: 1.92, text: '#242424', page: '#fff', heading: '#242424',
      codeBg: '#f2f2f2', codeText: '#242424', preBg: '#f7f7f7', preText: '#242424',
      quote: '#242424', link: '#242424', rule: '#e6e6e6', cellBorder: '#e6e6e6', headerCell: '#fafafa',
    }),
    h1: 'font-size:30px;line-height:1.25;font-weight:700;margin:40px 0 20px;color:#242424;letter-spacing:-0.01em;',
    h2: 'font-size:22px;line-height:1.35;font-weight:700;margin:40px 0 12px;color:#242424;',
    blockquote: 'margin:24px 0;padding:2px 0 2px 20px;border-left:3px solid #242424;background:none;color:#4a4a4a;font-style:italic;',
    p: 'margin:14px 0;line-height:1.92;',
    hr: 'border:none;text-align:center;margin:36px auto;width:90px;border-top:3px dotted #9a9a9a;',
    a: 'color:#242424;text-decoration:underline;text-underline-offset:3px;',
    img: `${SHARED_IMG}border-radius:0;`,
  },
  dark: mergeRules(darkBase('#d4d4d8'), {
    h1: 'color:#f4f4f5;', h2: 'color:#f4f4f5;', h3: 'color:#e4e4e7;', h4: 'color:#d4d4d8;',
    strong: 'color:#fafafa;', blockquote: 'background:none;border-left-color:#d4d4d8;',
  }),
};

export const appleTheme: DocumentTheme = {
  id: 'apple',
  name: 'Apple Newsroom',
  hint: '干净留白的新闻稿风格，适合产品发布',
  group: '经典媒体',
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.82, text: '#1d1d1f', page: '#fff', heading: '#1d1d1f',
      codeBg: '#f5f5f7', codeText: '#1d1d1f', preBg: '#f5f5f7', preText: '#1d1d1f',
      quote: '#d2d2d7', link: '#0066cc', rule: '#d2d2d7', cellBorder: '#d2d2d7', headerCell: '#f5f5f7',
    }),
    h1: 'font-size:30px;line-height:1.2;font-weight:700;margin:36px 0 24px;color:#1d1d1f;text-align:center;letter-spacing:-0.02em;',
    h2: 'font-size:22px;line-height:1.3;font-weight:700;margin:44px 0 16px;color:#1d1d1f;text-align:center;',
    blockquote: 'margin:24px 0;padding:18px 22px;border:none;border-radius:18px;background:#f5f5f7;color:#424245;font-size:17px;',
    pre: 'background:#f5f5f7;color:#1d1d1f;padding:16px 18px;overflow:auto;font-size:14px;line-height:1.6;border-radius:12px;',
    img: `${SHARED_IMG}border-radius:18px;`,
  },
  dark: mergeRules(darkBase('#2997ff'), {
    h1: 'color:#f5f5f7;', h2: 'color:#f5f5f7;', h3: 'color:#e4e4e7;', h4: 'color:#d4d4d8;',
    strong: 'color:#f5f5f7;', blockquote: 'background:#1c1c1e;color:#a1a1aa;',
  }),
};

export const ftTheme: DocumentTheme = {
  id: 'ft',
  name: 'Business Analysis',
  hint: '暖色纸面与衬线，适合商业分析',
  group: '经典媒体',
  exportBodyBackground: false,
  rules: {
    ...basicRules({
      font: SERIF_FONT_STACK, lineHeight: 1.9, text: '#262018', page: '#fff1df', padded: true, heading: '#262018',
      codeBg: '#f2dfc4', codeText: '#5a4a36', preBg: '#f6e4cb', preText: '#33291d',
      quote: '#8a7356', link: '#5a4a36', rule: '#cdb596', cellBorder: '#d9c2a3', headerCell: '#f2dfc4',
    }),
    h1: 'font-size:28px;line-height:1.3;font-weight:700;margin:30px 0 24px;color:#262018;padding-bottom:12px;border-bottom:4px double #5a4a36;',
    h2: 'font-size:21px;line-height:1.4;font-weight:700;margin:38px 0 14px;color:#5a4a36;',
    h3: 'font-size:17px;line-height:1.5;font-weight:700;margin:28px 0 10px;color:#8a7356;text-transform:uppercase;letter-spacing:0.04em;',
    blockquote: 'margin:22px 0;padding:12px 18px;border-left:3px solid #8a7356;background:#f9e8d2;color:#5a4a36;',
    a: 'color:#5a4a36;text-decoration:underline;text-decoration-color:#8a7356;',
    hr: 'border:none;border-top:1px solid #cdb596;margin:32px 0;',
  },
  dark: mergeRules(darkBase('#d6b98c'), {
    h1: 'color:#f3e6d3;border-bottom-color:#8a7356;', h2: 'color:#e2cda9;', h3: 'color:#c9b08a;', h4: 'color:#d4d4d8;',
    strong: 'color:#f3e6d3;',
  }),
};

export const magazineTheme: DocumentTheme = {
  id: 'magazine',
  name: 'Magazine Feature',
  hint: '居中标题与题记引文，适合人物与特稿',
  group: '内容出版',
  rules: {
    ...basicRules({
      font: SERIF_FONT_STACK, lineHeight: 1.94, text: '#282828', page: '#fff', heading: '#1a1a1a',
      codeBg: '#f4f4f4', codeText: '#282828', preBg: '#f6f6f6', preText: '#282828',
      quote: '#282828', link: '#8a3b2f', rule: '#cfcfcf', cellBorder: '#dedede', headerCell: '#f6f6f6',
    }),
    h1: 'font-size:30px;line-height:1.25;font-weight:700;margin:40px 0 28px;color:#1a1a1a;text-align:center;letter-spacing:0.02em;',
    h2: 'font-size:21px;line-height:1.4;font-weight:700;margin:44px 0 16px;color:#1a1a1a;text-align:center;',
    h3: 'font-size:17px;line-height:1.5;font-weight:700;margin:28px 0 10px;color:#444;font-style:italic;',
    blockquote: 'margin:30px 10%;padding:16px 0;border:none;border-top:1px solid #282828;border-bottom:1px solid #282828;background:none;color:#3a3a3a;font-style:italic;text-align:center;font-size:18px;',
    hr: 'border:none;border-top:1px solid #cfcfcf;margin:40px 30%;',
    a: 'color:#8a3b2f;text-decoration:none;border-bottom:1px solid #8a3b2f;',
  },
  dark: mergeRules(darkBase('#e0a899'), {
    h1: 'color:#fafafa;', h2: 'color:#fafafa;', h3: 'color:#d4d4d8;', h4: 'color:#d4d4d8;', strong: 'color:#fafafa;',
    blockquote: 'background:none;border-top-color:#71717a;border-bottom-color:#71717a;',
  }),
};

export const editorialTheme: DocumentTheme = {
  id: 'editorial',
  name: 'Editorial Column',
  hint: '评论专栏风格，观点鲜明',
  group: '内容出版',
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.92, text: '#252525', page: '#fff', heading: '#111',
      codeBg: '#f1f1f1', codeText: '#111', preBg: '#f5f5f5', preText: '#1f1f1f',
      quote: '#111', link: '#111', rule: '#111', cellBorder: '#d6d6d6', headerCell: '#f1f1f1',
    }),
    h1: 'font-size:27px;line-height:1.3;font-weight:900;margin:30px 0 22px;color:#111;letter-spacing:-0.01em;',
    h2: 'font-size:20px;line-height:1.4;font-weight:850;margin:40px 0 14px;color:#111;border-left:6px solid #111;padding-left:12px;',
    blockquote: 'margin:24px 0;padding:4px 0 4px 18px;border-left:2px solid #111;background:none;color:#333;font-size:17px;font-weight:600;',
    a: 'color:#111;text-decoration:underline;text-decoration-thickness:2px;text-underline-offset:3px;',
    hr: 'border:none;border-top:2px solid #111;margin:36px 0;',
  },
  dark: mergeRules(darkBase('#f4f4f5'), {
    h1: 'color:#fff;', h2: 'color:#fff;border-left-color:#fff;', h3: 'color:#e4e4e7;', h4: 'color:#d4d4d8;',
    strong: 'color:#fff;', blockquote: 'background:none;', hr: 'border-top-color:#71717a;',
  }),
};

export const newspaperTheme: DocumentTheme = {
  id: 'newspaper',
  name: 'Newspaper Report',
  hint: '报纸版式与中文衬线，适合新闻报道',
  group: '内容出版',
  rules: {
    ...basicRules({
      font: CJK_SERIF_FONT_STACK, lineHeight: 1.88, text: '#202020', page: '#fff', heading: '#111',
      codeBg: '#f3f3f3', codeText: '#202020', preBg: '#f5f5f5', preText: '#202020',
      quote: '#555', link: '#1f3a68', rule: '#202020', cellBorder: '#cfcfcf', headerCell: '#f0f0f0',
    }),
    h1: 'font-size:29px;line-height:1.3;font-weight:900;margin:28px 0 22px;color:#111;padding-bottom:10px;border-bottom:5px double #202020;text-align:center;',
    h2: 'font-size:20px;line-height:1.4;font-weight:800;margin:36px 0 12px;color:#111;padding-top:10px;border-top:1px solid #202020;',
    blockquote: 'margin:20px 0;padding:10px 16px;border-left:3px solid #555;background:#f6f6f6;color:#444;',
    a: 'color:#1f3a68;text-decoration:underline;',
    p: 'margin:10px 0;line-height:1.88;letter-spacing:0.02em;',
    img: `${SHARED_IMG}border-radius:0;`,
  },
  dark: mergeRules(darkBase('#93b4e6'), {
    h1: 'color:#fafafa;border-bottom-color:#a1a1aa;', h2: 'color:#fafafa;border-top-color:#a1a1aa;',
    h3: 'color:#e4e4e7;', h4: 'color:#d4d4d8;', strong: 'color:#fafafa;',
  }),
};

export const paperTheme: DocumentTheme = {
  id: 'paper',
  name: 'Vantrel Paper',
  hint: '暖纸与赭色线条，适合读书笔记与随笔',
  group: '内容出版',
  exportBodyBackground: false,
  rules: {
    ...basicRules({
      font: SERIF_FONT_STACK, lineHeight: 1.92, text: '#332b26', page: '#fffaf1', padded: true, heading: '#2b211b',
      codeBg: '#f6ead8', codeText: '#8c4a2f', preBg: '#f7eddd', preText: '#3b2f27',
      quote: '#c76b45', link: '#c76b45', rule: '#c76b45', cellBorder: '#e7d5bd', headerCell: '#f6ead8',
    }),
    h1: 'font-size:28px;line-height:1.3;font-weight:700;margin:30px 0 22px;color:#2b211b;padding-bottom:12px;border-bottom:2px solid #c76b45;',
    h2: 'font-size:20px;line-height:1.45;font-weight:700;margin:38px 0 14px;color:#2b211b;border-left:4px solid #c76b45;padding-left:12px;',
    h3: 'font-size:17px;line-height:1.5;font-weight:700;margin:28px 0 10px;color:#c76b45;',
    blockquote: 'margin:22px 0;padding:12px 18px;border-left:3px solid #c76b45;background:#fbf0e0;color:#5b4a3e;',
    hr: 'border:none;border-top:1px dashed #c76b45;margin:34px 0;',
    a: 'color:#c76b45;text-decoration:none;border-bottom:1px solid #e3b39c;',
  },
  dark: mergeRules(darkBase('#e39a78'), {
    h1: 'color:#f5ebe0;', h2: 'color:#f5ebe0;', h3: 'color:#e39a78;', h4: 'color:#d4d4d8;', strong: 'color:#f5ebe0;',
  }),
};
