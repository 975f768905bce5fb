import { SHARED_IMG, SYSTEM_FONT_STACK, basicRules, darkBase, mergeRules, type DocumentTheme } from './themeShared';

// Themes with strong colour signatures: tech media and product pages.

export const wiredTheme: DocumentTheme = {
  id: 'wired',
  name: 'Tech Feature',
  hint: '高对比科技特稿，黑线与荧光黄',
  group: '经典媒体',
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.74, text: '#111', page: '#fff', heading: '#000',
      codeBg: '#111', codeText: '#00e5ff', preBg: '#111', preText: '#e8e8e8',
      quote: '#000', link: '#000', rule: '#000', cellBorder: '#111', headerCell: '#f5ff00',
    }),
    h1: 'font-size:30px;line-height:1.2;font-weight:900;margin:30px 0 24px;color:#000;padding:12px 0;border-top:6px solid #000;border-bottom:6px solid #000;text-transform:uppercase;letter-spacing:-0.01em;',
    h2: 'display:inline-block;font-size:20px;line-height:1.4;font-weight:900;margin:38px 0 12px;color:#000;background:#f5ff00;padding:2px 8px;',
    h3: 'font-size:17px;line-height:1.5;font-weight:850;margin:28px 0 10px;color:#000;text-transform:uppercase;letter-spacing:0.03em;',
    blockquote: 'margin:24px 0;padding:14px 18px;border-left:6px solid #000;background:#f5ff00;color:#111;font-weight:700;',
    a: 'color:#000;text-decoration:none;border-bottom:3px solid #00e5ff;',
    hr: 'border:none;border-top:6px solid #000;margin:36px 0;',
    img: `${SHARED_IMG}border-radius:0;border:2px solid #000;`,
  },
  dark: mergeRules(darkBase('#00e5ff'), {
    h1: 'color:#fff;border-top-color:#fff;border-bottom-color:#fff;', h2: 'color:#111;', h3: 'color:#f4f4f5;',
    h4: 'color:#d4d4d8;', strong: 'color:#fff;', blockquote: 'background:#2a2c00;border-left-color:#f5ff00;color:#f5ff00;',
    hr: 'border-top-color:#fff;', a: 'color:#fff;', img: 'border-color:#52525b;',
  }),
};

export const vergeTheme: DocumentTheme = {
  id: 'verge',
  name: 'News Briefing',
  hint: '粉色页面与荧光绿标记，适合快讯简报',
  group: '经典媒体',
  exportBodyBackground: false,
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.76, text: '#171717', page: '#fff7fb', padded: true, heading: '#000',
      codeBg: '#ffe3f6', codeText: '#a1007f', preBg: '#171717', preText: '#f5f5f5',
      quote: '#ff4fd8', link: '#000', rule: '#ff4fd8', cellBorder: '#171717', headerCell: '#bcff2f',
    }),
    h1: 'font-size:28px;line-height:1.25;font-weight:900;margin:26px 0 26px;color:#fff;background:#000;padding:14px 16px;box-shadow:6px 6px 0 #ff4fd8;',
    h2: 'display:inline-block;font-size:20px;line-height:1.4;font-weight:900;margin:36px 0 12px;color:#000;background:#bcff2f;padding:2px 8px;',
    blockquote: 'margin:22px 0;padding:12px 16px;border:2px solid #171717;border-left:8px solid #ff4fd8;background:#fff;color:#171717;',
    a: 'color:#000;text-decoration:none;background:#bcff2f;padding:0 2px;',
    hr: 'border:none;border-top:3px solid #ff4fd8;margin:32px 0;',
  },
  dark: mergeRules(darkBase('#bcff2f'), {
    h1: 'box-shadow:6px 6px 0 #c026a3;border:1px solid #3f3f46;', h2: 'color:#000;', h3: 'color:#f4f4f5;', h4: 'color:#d4d4d8;',
    strong: 'color:#fff;', blockquote: 'border-color:#3f3f46;border-left-color:#ff4fd8;', a: 'color:#000;',
  }),
};

export const stripeTheme: DocumentTheme = {
  id: 'stripe',
  name: 'Product Docs',
  hint: '产品文档风格，紫色导引，适合教程与说明',
  group: '科技产品',
  exportBodyBackground: false,
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.78, text: '#2a2f45', page: '#fbfcff', padded: true, heading: '#0a2540',
      codeBg: '#eef2ff', codeText: '#4f46e5', preBg: '#eef2ff', preText: '#1e2a4a',
      quote: '#635bff', link: '#635bff', rule: '#e3e8ee', cellBorder: '#e3e8ee', headerCell: '#f6f8fc',
    }),
    h1: 'font-size:28px;line-height:1.3;font-weight:750;margin:26px 0 20px;color:#0a2540;letter-spacing:-0.01em;',
    h2: 'font-size:20px;line-height:1.4;font-weight:700;margin:36px 0 12px;color:#0a2540;border-left:4px solid #635bff;padding-left:12px;',
    h3: 'font-size:17px;line-height:1.5;font-weight:700;margin:26px 0 10px;color:#635bff;',
    blockquote: 'margin:20px 0;padding:12px 16px;border-left:4px solid #635bff;background:#f1f0ff;color:#3c4257;border-radius:0 8px 8px 0;',
    pre: 'background:#eef2ff;color:#1e2a4a;padding:14px 16px;overflow:auto;font-size:14px;line-height:1.6;border-radius:8px;border:1px solid #dfe3ff;',
    a: 'color:#635bff;text-decoration:none;font-weight:600;',
  },
  dark: mergeRules(darkBase('#a5a0ff'), {
    h1: 'color:#f4f4f5;', h2: 'color:#f4f4f5;border-left-color:#a5a0ff;', h3: 'color:#a5a0ff;', h4: 'color:#d4d4d8;',
    strong: 'color:#fff;', pre: 'border-color:#2a2a31;',
  }),
};

export const linearTheme: DocumentTheme = {
  id: 'linear',
  name: 'Release Notes',
  hint: '深色发布说明，紫色光标，适合更新日志',
  group: '科技产品',
  exportBodyBackground: false,
  exportBodyColor: '#24242b',
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.76, text: '#d7d7e1', page: '#111114', padded: true, heading: '#f7f8f8',
      codeBg: '#1e1e26', codeText: '#c4b5fd', preBg: '#1a1a22', preText: '#e2e2ea',
      quote: '#8b5cf6', link: '#a78bfa', rule: '#26262e', cellBorder: '#2c2c36', headerCell: '#1a1a22',
    }),
    h1: 'font-size:28px;line-height:1.25;font-weight:700;margin:26px 0 20px;color:#f7f8f8;letter-spacing:-0.02em;',
    h2: 'font-size:20px;line-height:1.4;font-weight:650;margin:36px 0 12px;color:#f7f8f8;border-left:3px solid #8b5cf6;padding-left:12px;',
    h3: 'font-size:16px;line-height:1.5;font-weight:650;margin:26px 0 10px;color:#c4b5fd;',
    h4: 'font-size:15px;line-height:1.5;font-weight:650;margin:22px 0 8px;color:#9d9daf;text-transform:uppercase;letter-spacing:0.05em;',
    blockquote: 'margin:20px 0;padding:12px 16px;border-left:3px solid #8b5cf6;background:#18181f;color:#b4b4c3;',
    strong: 'font-weight:700;color:#f7f8f8;',
    em: 'font-style:italic;color:#b4b4c3;',
    pre: 'background:#1a1a22;color:#e2e2ea;padding:14px 16px;overflow:auto;font-size:14px;line-height:1.6;border-radius:8px;border:1px solid #2c2c36;',
  },
  // The page is dark in both appearances; only a few tones shift.
  dark: { body: 'color:#dcdce6;' },
};

export const githubTheme: DocumentTheme = {
  id: 'github',
  name: 'GitHub README',
  hint: '熟悉的 README 版式，适合技术文档',
  group: '科技产品',
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.76, text: '#24292f', page: '#fff', heading: '#1f2328',
      codeBg: '#eff1f3', codeText: '#1f2328', preBg: '#f6f8fa', preText: '#1f2328',
      quote: '#d0d7de', link: '#0969da', rule: '#d8dee4', cellBorder: '#d0d7de', headerCell: '#f6f8fa',
    }),
    h1: 'font-size:28px;line-height:1.25;font-weight:600;margin:24px 0 16px;color:#1f2328;padding-bottom:8px;border-bottom:1px solid #d8dee4;',
    h2: 'font-size:22px;line-height:1.3;font-weight:600;margin:24px 0 16px;color:#1f2328;padding-bottom:6px;border-bottom:1px solid #d8dee4;',
    h3: 'font-size:18px;line-height:1.4;font-weight:600;margin:22px 0 12px;color:#1f2328;',
    blockquote: 'margin:16px 0;padding:0 16px;border-left:4px solid #d0d7de;background:none;color:#59636e;',
    code: 'font-family:"SFMono-Regular",Consolas,"Liberation Mono",Menlo,monospace;background:#eff1f3;color:#1f2328;padding:2px 6px;border-radius:6px;font-size:13.6px;',
    pre: 'background:#f6f8fa;color:#1f2328;padding:16px;overflow:auto;font-size:13.6px;line-height:1.45;border-radius:6px;',
    hr: 'border:none;border-top:4px solid #d8dee4;margin:24px 0;',
    strong: 'font-weight:600;color:#1f2328;',
  },
  dark: mergeRules(darkBase('#4493f8'), {
    h1: 'color:#f0f6fc;border-bottom-color:#3d444d;', h2: 'color:#f0f6fc;border-bottom-color:#3d444d;',
    h3: 'color:#f0f6fc;', h4: 'color:#d1d9e0;', strong: 'color:#f0f6fc;',
    blockquote: 'background:none;border-left-color:#3d444d;color:#9198a1;',
  }),
};

export const notionTheme: DocumentTheme = {
  id: 'notion',
  name: 'Notion Memo',
  hint: '温和的备忘录风格，适合笔记与周报',
  group: '科技产品',
  exportBodyBackground: false,
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.82, text: '#37352f', page: '#fffefc', padded: true, heading: '#37352f',
      codeBg: '#f1f0ec', codeText: '#eb5757', preBg: '#f7f6f3', preText: '#37352f',
      quote: '#37352f', link: '#37352f', rule: '#e9e9e7', cellBorder: '#e9e9e7', headerCell: '#f7f6f3',
    }),
    h1: 'font-size:28px;line-height:1.3;font-weight:700;margin:28px 0 14px;color:#37352f;',
    h2: 'font-size:20px;line-height:1.4;font-weight:650;margin:32px 0 10px;color:#37352f;background:#f7f6f3;padding:6px 10px;border-radius:4px;',
    blockquote: 'margin:16px 0;padding:2px 0 2px 16px;border-left:3px solid #37352f;background:none;color:#37352f;font-size:17px;',
    a: 'color:#37352f;text-decoration:underline;text-decoration-color:rgba(55,53,47,0.4);text-underline-offset:2px;',
    img: `${SHARED_IMG}border-radius:4px;`,
  },
  dark: mergeRules(darkBase('#d4d4d8'), {
    h1: 'color:#f4f4f5;', h2: 'color:#f4f4f5;background:#202024;', h3: 'color:#e4e4e7;', h4: 'color:#d4d4d8;',
    strong: 'color:#f4f4f5;', code: 'color:#ff8a80;', blockquote: 'background:none;border-left-color:#d4d4d8;',
  }),
};

export const signalTheme: DocumentTheme = {
  id: 'signal',
  name: 'Vantrel Signal',
  hint: '冷蓝信号风格，适合数据与技术解读',
  group: '科技产品',
  exportBodyBackground: false,
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.78, text: '#24334a', page: '#f4f8ff', padded: true, heading: '#0f2744',
      codeBg: '#e5f1ff', codeText: '#1677ff', preBg: '#102a43', preText: '#d9e8f8',
      quote: '#36b4d8', link: '#1677ff', rule: '#36b4d8', cellBorder: '#cfe0f5', headerCell: '#e5f1ff',
    }),
    h1: 'font-size:26px;line-height:1.3;font-weight:800;margin:24px 0 22px;color:#0f2744;background:#e5f1ff;border-left:6px solid #1677ff;padding:12px 16px;border-radius:0 8px 8px 0;',
    h2: 'font-size:20px;line-height:1.4;font-weight:750;margin:34px 0 12px;color:#0f2744;padding-bottom:6px;border-bottom:2px solid #36b4d8;',
    h3: 'font-size:17px;line-height:1.5;font-weight:700;margin:26px 0 10px;color:#1677ff;',
    blockquote: 'margin:20px 0;padding:12px 16px;border-left:4px solid #36b4d8;background:#eaf6fb;color:#30506e;',
    hr: 'border:none;border-top:2px solid #36b4d8;margin:32px 0;',
  },
  dark: mergeRules(darkBase('#69b1ff'), {
    h1: 'color:#e6f0ff;background:#0f2744;', h2: 'color:#e6f0ff;', h3: 'color:#69b1ff;', h4: 'color:#d4d4d8;',
    strong: 'color:#fff;', pre: 'background:#102a43;',
  }),
};

