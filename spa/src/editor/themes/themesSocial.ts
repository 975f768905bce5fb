import { SYSTEM_FONT_STACK, basicRules, darkBase, mergeRules, type DocumentTheme } from './themeShared';

// Themes for Chinese social-media posts: handouts, notices, notes and campaigns.

export const courseTheme: DocumentTheme = {
  id: 'course',
  name: 'Course Handout',
  hint: '讲义版式，层次清楚，适合课程与知识分享',
  group: '中文公众号',
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.84, text: '#272727', page: '#fff', heading: '#1a1a1a',
      codeBg: '#f3f3f3', codeText: '#c7254e', preBg: '#f6f6f6', preText: '#272727',
      quote: '#9a9a9a', link: '#2b6cb0', rule: '#e2e2e2', cellBorder: '#dcdcdc', headerCell: '#f3f3f3',
    }),
    h1: 'font-size:25px;line-height:1.35;font-weight:800;margin:30px 0 24px;color:#1a1a1a;text-align:center;',
    h2: 'font-size:19px;line-height:1.45;font-weight:800;margin:36px 0 14px;color:#1a1a1a;background:#f3f3f3;padding:8px 12px;border-radius:6px;',
    h3: 'font-size:17px;line-height:1.5;font-weight:750;margin:26px 0 10px;color:#333;padding-left:10px;border-left:3px solid #9a9a9a;',
    blockquote: 'margin:20px 0;padding:12px 16px;border-left:3px solid #9a9a9a;background:#fafafa;color:#555;',
  },
  dark: mergeRules(darkBase('#90cdf4'), {
    h1: 'color:#fafafa;', h2: 'color:#fafafa;background:#1f1f24;', h3: 'color:#e4e4e7;border-left-color:#71717a;',
    h4: 'color:#d4d4d8;', strong: 'color:#fafafa;',
  }),
};

export const eventTheme: DocumentTheme = {
  id: 'event',
  name: 'Event Notice',
  hint: '庄重的活动通知，红色边框',
  group: '中文公众号',
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.78, text: '#2c2424', page: '#fff', heading: '#8f1f1d',
      codeBg: '#fbeeee', codeText: '#8f1f1d', preBg: '#faf3f3', preText: '#2c2424',
      quote: '#8f1f1d', link: '#8f1f1d', rule: '#8f1f1d', cellBorder: '#e3c9c8', headerCell: '#fbeeee',
    }),
    h1: 'font-size:25px;line-height:1.35;font-weight:800;margin:28px 0 24px;color:#8f1f1d;text-align:center;border:2px solid #8f1f1d;padding:12px 16px;',
    h2: 'font-size:19px;line-height:1.45;font-weight:800;margin:34px 0 14px;color:#8f1f1d;padding-bottom:6px;border-bottom:1px solid #8f1f1d;',
    blockquote: 'margin:22px 0;padding:14px 18px;border:1px solid #8f1f1d;background:#fdf6f5;color:#4a3434;',
    strong: 'font-weight:800;color:#8f1f1d;',
  },
  dark: mergeRules(darkBase('#f28b82'), {
    h1: 'color:#f28b82;border-color:#f28b82;', h2: 'color:#f28b82;border-bottom-color:#f28b82;',
    h3: 'color:#f4c7c3;', h4: 'color:#d4d4d8;', strong: 'color:#f28b82;',
  }),
};

export const notesTheme: DocumentTheme = {
  id: 'notes',
  name: 'Vantrel Notes',
  hint: '清新绿色笔记，适合生活与学习记录',
  group: '中文公众号',
  exportBodyBackground: false,
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.84, text: '#293b34', page: '#f4faf6', padded: true, heading: '#1e3a2d',
      codeBg: '#e6f5eb', codeText: '#2f7d52', preBg: '#eaf5ee', preText: '#233a2f',
      quote: '#4caa73', link: '#2f8f5b', rule: '#4caa73', cellBorder: '#cfe5d7', headerCell: '#e6f5eb',
    }),
    h1: 'font-size:24px;line-height:1.4;font-weight:800;margin:26px auto 24px;color:#1e3a2d;text-align:center;background:#e6f5eb;border:1px solid #4caa73;border-radius:10px;padding:12px 18px;',
    h2: 'font-size:19px;line-height:1.45;font-weight:750;margin:34px 0 12px;color:#1e3a2d;border-left:4px solid #4caa73;padding-left:10px;',
    h3: 'font-size:17px;line-height:1.5;font-weight:700;margin:24px 0 10px;color:#4caa73;',
    blockquote: 'margin:20px 0;padding:12px 16px;border-left:4px solid #4caa73;background:#e9f6ee;color:#3d5a4c;border-radius:0 8px 8px 0;',
    hr: 'border:none;border-top:2px dotted #4caa73;margin:32px 0;',
  },
  dark: mergeRules(darkBase('#7dd3a0'), {
    h1: 'color:#dcfce7;background:#14261c;border-color:#2f7d52;', h2: 'color:#dcfce7;border-left-color:#7dd3a0;',
    h3: 'color:#7dd3a0;', h4: 'color:#d4d4d8;', strong: 'color:#f0fdf4;',
  }),
};

export const pulseTheme: DocumentTheme = {
  id: 'pulse',
  name: 'Vantrel Pulse',
  hint: '暖色活力风格，醒目标题，适合观点与推广',
  group: '推荐默认',
  exportBodyBackground: false,
  rules: {
    ...basicRules({
      font: SYSTEM_FONT_STACK, lineHeight: 1.8, text: '#34283e', page: '#fff7f2', padded: true, heading: '#34283e',
      codeBg: '#ffe8df', codeText: '#c2412d', preBg: '#fdebe3', preText: '#34283e',
      quote: '#ff6b55', link: '#e5533d', rule: '#ffb3a6', cellBorder: '#f1d3c6', headerCell: '#ffe8df',
    }),
    h1: 'font-size:26px;line-height:1.3;font-weight:850;margin:24px 0 28px;color:#fff;background:#34283e;border-left:8px solid #ff6b55;padding:14px 18px;box-shadow:6px 6px 0 #ffb3a6;',
    h2: 'font-size:20px;line-height:1.4;font-weight:800;margin:36px 0 14px;color:#34283e;border-bottom:3px solid #ff6b55;padding-bottom:4px;display:inline-block;',
    h3: 'font-size:17px;line-height:1.5;font-weight:750;margin:26px 0 10px;color:#e5533d;',
    blockquote: 'margin:20px 0;padding:14px 18px;border-left:4px solid #ff6b55;background:#fff0ea;color:#4d3c57;border-radius:0 10px 10px 0;',
    a: 'color:#e5533d;text-decoration:none;border-bottom:1px solid #ffb3a6;',
  },
  dark: mergeRules(darkBase('#ff8a75'), {
    h1: 'background:#2a2030;box-shadow:6px 6px 0 #7a3a30;', h2: 'color:#fde7e0;', h3: 'color:#ff8a75;',
    h4: 'color:#d4d4d8;', strong: 'color:#fff;',
  }),
};
