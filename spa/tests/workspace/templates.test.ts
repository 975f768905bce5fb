import { describe, expect, it } from 'vitest';
import { SUPPORTED_LOCALES, type Locale } from '../../src/frame/i18n/locales';
import { TEMPLATE_BODIES } from '../../src/workspace/templates/bodies';
import { buildTemplateDocument, DOCUMENT_TEMPLATES, TEMPLATE_CATEGORIES } from '../../src/workspace/templates';
import { store } from '../editor/markdownCodec';

const DAY = new Date(2026, 11, 15, 10, 30);

describe('buildTemplateDocument', () => {
  it.each<[string, Locale, string, (content: string) => void]>([
    ['meeting-notes', 'en', 'Meeting Notes · December 15, 2026', (content) => expect(content.split('\n')[2]).toBe('> Date: December 15, 2026\\')],
    ['meeting-notes', 'zh', '会议纪要 · 2026年12月15日', (content) => expect(content).toContain('日期：2026年12月15日')],
    ['meeting-notes', 'fr', 'Compte rendu · 15 décembre 2026', (content) => expect(content).toContain('Date : 15 décembre 2026')],
    ['daily-note', 'ja', 'デイリーノート · 2026年12月15日', (content) => expect(content.split('\n')[0]).toBe('# 2026年12月15日')],
    ['table', 'en', 'General Table · December 15, 2026', (content) => expect(content.match(/December 15, 2026/g)).toHaveLength(2)],
  ])('%s in %s', (id, locale, title, checkContent) => {
    const built = buildTemplateDocument(id, locale, DAY);
    expect(built.title).toBe(title);
    expect(built.content).not.toContain('{date}');
    checkContent(built.content);
  });

  it('gives the project README no date in any language', () => {
    for (const locale of SUPPORTED_LOCALES) {
      const built = buildTemplateDocument('project-readme', locale, DAY);
      expect(built.title).toBe(DOCUMENT_TEMPLATES.find((entry) => entry.id === 'project-readme')!.titles[locale]);
      expect(built.content).not.toMatch(/2026/);
    }
  });

  it('refuses an id outside the catalogue', () => {
    expect(() => buildTemplateDocument('nope', 'en', DAY)).toThrow(new Error('Unknown document template: nope'));
    expect(() => buildTemplateDocument('toString', 'en', DAY)).toThrow('Unknown document template: toString');
  });

  it('lists fifteen templates grouped in category order', () => {
    const categories = DOCUMENT_TEMPLATES.map((entry) => entry.category);
    expect(categories).toHaveLength(15);
    expect(categories.map((category) => TEMPLATE_CATEGORIES.indexOf(category))).toEqual([0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4]);
  });
});

// The English headings of every template: "#" counts the level.
const ENGLISH_HEADINGS: Record<string, string> = {
  'meeting-notes': '# Meeting topic|## Objective|## Agenda|## Discussion|### Topic one|## Decisions|## Action items|## Open questions|## Next meeting',
  'daily-note': "# {date}|## Today's focus|## Notes|## Ideas and references|## Reflection|## Start here tomorrow",
  'weekly-review': '# Weekly plan and review|## Three outcomes for this week|## Key tasks|## Schedule and milestones|## Weekly review',
  'todo-list': "# To-do list|## Today's three most important outcomes|## Inbox|## Work by context|### Deep work|### Quick tasks|### Communication and admin|## Waiting and delegated|## Someday / maybe|## End-of-day reset",
  table: '# General table|## How to use this table|## Field definitions|## Main table|## Useful views|## Summary|## Change log',
  'daily-report': '# Daily work report|## One-sentence summary|## Completed today|## Key data|## Issues, risks, and blockers|## Decisions and important information|## Priorities for tomorrow|## Handoffs and reminders',
  'weekly-report': '# Weekly work report|## Weekly summary|## Key outcomes|## Workstream progress|## Metrics and trends|## Variance and unfinished work|## Risks, dependencies, and support|## Three priority outcomes for next week|## Retrospective',
  okr: '# OKR planning and review|## Strategic context|## Objective|### Objective quality check|## Key results|## Initiatives|## Weekly check-in|## Dependencies and risks|## End-of-cycle scoring|## Retrospective',
  kpi: '# KPI dashboard|## Business goal and metric boundaries|## KPI definitions|## Guardrail metrics|## Thresholds and response|## Period interpretation|## Action plan|## Data-quality checklist|## Definition change log',
  'article-outline': '# Article title|## Audience|## Title candidates|## Opening hook|## Central claim|## Structure|### 1. Why the problem matters|### 2. The method or explanation|### 3. How to act|## Ending|## Pre-publish checklist',
  'research-paper': '# Paper title|## One-sentence summary|## Research question and context|## Method|## Main findings|## Figures and key quotations|## Critical assessment|## Connection to my work|## Follow-up',
  'project-readme': '# Project name|## Highlights|## Demo|## Quick start|### Requirements|### Installation|### Configuration|## Usage|## Architecture and structure|## Roadmap|## Contributing|## License and contact',
  'product-requirements': '# Product or feature name|## Context and problem|## Goals and non-goals|### Goals|### Non-goals|## Users and scenarios|## User stories and acceptance criteria|### Story one|## Scope|## Experience flow|## Success metrics|## Risks, dependencies, and release|## Open questions',
  'decision-record': '# Decision title|## Context and problem|## Decision drivers|## Considered options|## Decision|## Consequences|### Positive|### Negative and trade-offs|## Validation|## Follow-up and review',
  'technical-design': '# Technical design title|## Summary|## Context|## Goals and non-goals|### Goals|### Non-goals|## Proposal overview|## Detailed design|### Interfaces and data model|### State and consistency|### Security and privacy|### Performance and capacity|## Migration, rollout, and rollback|## Observability and testing|## Alternatives and open questions',
};

/** Heading lines outside fenced code. */
function headings(body: string): string[] {
  let fenced = false;
  return body.split('\n').filter((line) => {
    if (line.startsWith('```')) fenced = !fenced;
    return !fenced && /^#{1,6} /.test(line);
  });
}

const levels = (lines: string[]) => lines.map((line) => line.indexOf(' '));
const placeholders = (body: string) => body.match(/\{date\}/g)?.length ?? 0;

describe('template bodies', () => {
  it.each(DOCUMENT_TEMPLATES.map((entry) => entry.id))('%s: same sections in every language, stored unchanged', (id) => {
    const english = TEMPLATE_BODIES.en[id];
    expect(headings(english).join('|')).toBe(ENGLISH_HEADINGS[id]);
    for (const locale of SUPPORTED_LOCALES) {
      const body = TEMPLATE_BODIES[locale][id];
      expect(levels(headings(body)), locale).toEqual(levels(headings(english)));
      expect(placeholders(body), locale).toBe(placeholders(english));
      // Where English dates a heading, every language does.
      headings(english).forEach((line, index) => expect(headings(body)[index].includes('{date}'), locale).toBe(line.includes('{date}')));
      const content = buildTemplateDocument(id, locale, DAY).content;
      expect(content, locale).not.toMatch(/^\s*\n|\n\s*$/);
      expect(store(content), locale).toBe(content);
    }
  });

  it('writes the English meeting notes block by block', () => {
    const fixture = [
      '# Meeting topic',
      '> Date: {date}\\\n> Attendees:\\\n> Note taker:',
      '## Objective',
      'Describe in one or two sentences what this meeting must resolve.',
      '## Agenda',
      '- [ ] Topic one\n\n- [ ] Topic two',
      '## Discussion',
      '### Topic one',
      '- Facts and context:\n- Perspectives:\n- Conclusion:',
      '## Decisions',
      '| Decision | Rationale | Owner |\n| --- | --- | --- |\n|  |  |  |',
      '## Action items',
      '- [ ] Action — @owner — due date',
      '## Open questions',
      '- …',
      '## Next meeting',
      '- Time:\n- Preparation:',
    ].join('\n\n');
    expect(TEMPLATE_BODIES.en['meeting-notes'].trim()).toBe(fixture);
  });

  it('keeps quote line ends as separate lines after a save', () => {
    const content = buildTemplateDocument('meeting-notes', 'en', DAY).content;
    expect(store(content)).not.toContain('&lt;br&gt;');
    expect(store(content).split('\n').slice(2, 5)).toEqual(['> Date: December 15, 2026\\', '> Attendees:\\', '> Note taker:']);
  });
});
