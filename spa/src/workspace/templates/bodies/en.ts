import type { TemplateBodies } from './types';

// English starter bodies. Quote lines end in a backslash: the dialect's hard break.
const en: TemplateBodies = {
  'meeting-notes': `
# Meeting topic

> Date: {date}\\
> Attendees:\\
> Note taker:

## Objective

Describe in one or two sentences what this meeting must resolve.

## Agenda

- [ ] Topic one

- [ ] Topic two

## Discussion

### Topic one

- Facts and context:
- Perspectives:
- Conclusion:

## Decisions

| Decision | Rationale | Owner |
| --- | --- | --- |
|  |  |  |

## Action items

- [ ] Action — @owner — due date

## Open questions

- …

## Next meeting

- Time:
- Preparation:
`,

  'daily-note': `
# {date}

> Energy:\\
> Mood:\\
> One word for today:

## Today's focus

- [ ] The one thing that would make today a good day

- [ ] Second priority

## Notes

- …

## Ideas and references

- Idea:
- Link or source:

## Reflection

- What went well:
- What I would do differently:

## Start here tomorrow

- First step:
`,

  'weekly-review': `
# Weekly plan and review

> Week of {date}\\
> Theme of the week:

## Three outcomes for this week

1. Outcome one
2. Outcome two
3. Outcome three

## Key tasks

- [ ] Task — linked outcome

- [ ] Task — linked outcome

## Schedule and milestones

| Day | Focus | Milestone |
| --- | --- | --- |
| Monday |  |  |
| Wednesday |  |  |
| Friday |  |  |

## Weekly review

- What moved forward:
- What stalled, and why:
- What to carry into next week:
`,

  'todo-list': `
# To-do list

> Date: {date}\\
> Rule: write the next visible action, not the project.

## Today's three most important outcomes

- [ ] Most important outcome

- [ ] Second outcome

- [ ] Third outcome

## Inbox

- Capture everything here first, then sort it into a context below.

## Work by context

### Deep work

- [ ] Task that needs an uninterrupted block

### Quick tasks

- [ ] Task under fifteen minutes

### Communication and admin

- [ ] Reply, schedule or file

## Waiting and delegated

| Item | Person | Follow up on |
| --- | --- | --- |
|  |  |  |

## Someday / maybe

- …

## End-of-day reset

- [ ] Inbox cleared

- [ ] Tomorrow's first task chosen
`,

  table: `
# General table

> Created: {date}\\
> Owner:

## How to use this table

Keep one row per item. Add columns only when every row can fill them, and record changes to the columns in the change log.

## Field definitions

| Field | Meaning | Allowed values |
| --- | --- | --- |
| Item | What the row tracks | Short name |
| Status | Where the item stands | Not started, In progress, Done |
| Owner | Who is accountable | One person |
| Due | When it is needed | Date |

## Main table

| Item | Status | Owner | Due | Notes |
| --- | --- | --- | --- | --- |
|  | Not started |  |  |  |
|  | In progress |  |  |  |

## Useful views

- By status: sort on Status to see what is blocked.
- By owner: group rows by Owner before a check-in.

## Summary

- Total items:
- Done:
- At risk:

## Change log

| Date | Change | By |
| --- | --- | --- |
| {date} | Table created |  |
`,

  'daily-report': `
# Daily work report

> Date: {date}\\
> Name:\\
> Team:

## One-sentence summary

Summarise the day's most important progress in one sentence.

## Completed today

- [x] Finished task — result or link

- [ ] Started but not finished — what remains

## Key data

| Metric | Today | Target | Note |
| --- | --- | --- | --- |
|  |  |  |  |

## Issues, risks, and blockers

- Issue:
- Impact:
- Help needed:

## Decisions and important information

- …

## Priorities for tomorrow

1. First priority
2. Second priority
3. Third priority

## Handoffs and reminders

- …
`,

  'weekly-report': `
# Weekly work report

> Week ending: {date}\\
> Name:\\
> Team:

## Weekly summary

Describe the week's progress, the most important result and any change of direction in three sentences or fewer.

## Key outcomes

- Outcome — evidence or link
- Outcome — evidence or link

## Workstream progress

| Workstream | Status | Progress this week | Next step |
| --- | --- | --- | --- |
|  | On track |  |  |
|  | At risk |  |  |

## Metrics and trends

| Metric | Last week | This week | Trend |
| --- | --- | --- | --- |
|  |  |  |  |

## Variance and unfinished work

- Planned but not done:
- Reason:
- Recovery plan:

## Risks, dependencies, and support

- Risk:
- Dependency:
- Support needed:

## Three priority outcomes for next week

1. Outcome one
2. Outcome two
3. Outcome three

## Retrospective

- Keep:
- Improve:
- Try:
`,

  okr: `
# OKR planning and review

> Cycle:\\
> Owner:\\
> Last updated: {date}

## Strategic context

Explain why this objective matters now and which larger goal it serves.

## Objective

State one qualitative, inspiring objective.

### Objective quality check

- [ ] Clear enough that anyone can repeat it

- [ ] Ambitious but within reach this cycle

- [ ] Within the team's control

## Key results

| Key result | Baseline | Target | Current | Confidence |
| --- | --- | --- | --- | --- |
| KR1 |  |  |  |  |
| KR2 |  |  |  |  |
| KR3 |  |  |  |  |

## Initiatives

- [ ] Initiative — supports KR1

- [ ] Initiative — supports KR2

## Weekly check-in

| Week | Progress | Confidence | Blockers |
| --- | --- | --- | --- |
|  |  |  |  |

## Dependencies and risks

- Dependency:
- Risk and mitigation:

## End-of-cycle scoring

| Key result | Score from 0 to 1 | Comment |
| --- | --- | --- |
| KR1 |  |  |
| KR2 |  |  |
| KR3 |  |  |

## Retrospective

- What we learned:
- What changes next cycle:
`,

  kpi: `
# KPI dashboard

> Period:\\
> Owner:\\
> Updated: {date}

## Business goal and metric boundaries

State the business goal these metrics serve and what they deliberately do not measure.

## KPI definitions

| KPI | Definition | Formula | Source | Frequency |
| --- | --- | --- | --- | --- |
|  |  |  |  |  |

## Guardrail metrics

- Metric that must not get worse while the KPIs improve:

## Thresholds and response

| KPI | Healthy | Watch | Act | Response |
| --- | --- | --- | --- | --- |
|  |  |  |  |  |

## Period interpretation

- What changed:
- Why it changed:
- What it means:

## Action plan

- [ ] Action — owner — due date

## Data-quality checklist

- [ ] Sources refreshed for this period

- [ ] Definitions unchanged, or changes logged below

- [ ] Outliers explained

## Definition change log

| Date | KPI | Change | Reason |
| --- | --- | --- | --- |
|  |  |  |  |
`,

  'article-outline': `
# Article title

> Draft started: {date}\\
> Target length:\\
> Publish by:

## Audience

Who is this for, and what do they already know?

## Title candidates

1. Candidate one
2. Candidate two
3. Candidate three

## Opening hook

Start with a concrete scene, a surprising fact or a sharp question.

## Central claim

State the one idea the reader should leave with.

## Structure

### 1. Why the problem matters

- Evidence:

### 2. The method or explanation

- Key steps:

### 3. How to act

- What the reader can do today:

## Ending

Close by returning to the opening and giving the reader a next step.

## Pre-publish checklist

- [ ] The title keeps the promise of the article

- [ ] Every claim has a source

- [ ] Read aloud once for rhythm
`,

  'research-paper': `
# Paper title

> Authors:\\
> Venue and year:\\
> Read on: {date}

## One-sentence summary

Summarise the paper's contribution in one sentence.

## Research question and context

- Question:
- Why it matters:
- Prior work:

## Method

- Data:
- Approach:
- Evaluation:

## Main findings

1. Finding one
2. Finding two

## Figures and key quotations

> Quotation — page

## Critical assessment

- Strengths:
- Weaknesses and threats to validity:
- Open questions:

## Connection to my work

- …

## Follow-up

- [ ] Papers to read next

- [ ] Ideas to try
`,

  'project-readme': `
# Project name

One sentence on what the project does and who it is for.

## Highlights

- Feature one
- Feature two
- Feature three

## Demo

Add a screenshot, an animated capture or a link to a live demo.

## Quick start

### Requirements

- Runtime and version
- Operating systems supported

### Installation

\`\`\`bash
npm install project-name
\`\`\`

### Configuration

| Setting | Default | Description |
| --- | --- | --- |
|  |  |  |

## Usage

\`\`\`js
import { start } from 'project-name';

start({ verbose: true });
\`\`\`

## Architecture and structure

- Main modules and what each one does:

## Roadmap

- [ ] Next milestone

- [ ] Later milestone

## Contributing

Explain how to report a bug, propose a change and run the tests.

## License and contact

- License:
- Maintainer:
`,

  'product-requirements': `
# Product or feature name

> Author:\\
> Status: Draft\\
> Last updated: {date}

## Context and problem

Describe the problem, who has it and the evidence that it matters.

## Goals and non-goals

### Goals

- …

### Non-goals

- …

## Users and scenarios

| User | Scenario | Need |
| --- | --- | --- |
|  |  |  |

## User stories and acceptance criteria

### Story one

As a user, I want to do something so that I get a benefit.

- [ ] Given a starting state, when the user acts, then the result follows.

## Scope

- In this release:
- Later:

## Experience flow

1. Entry point
2. Main steps
3. Success and error states

## Success metrics

| Metric | Baseline | Target |
| --- | --- | --- |
|  |  |  |

## Risks, dependencies, and release

- Risks:
- Dependencies:
- Release plan:

## Open questions

- …
`,

  'decision-record': `
# Decision title

> Status: Proposed\\
> Date: {date}\\
> Deciders:

## Context and problem

Describe the situation and the question that needs a decision.

## Decision drivers

- Driver one
- Driver two

## Considered options

| Option | Pros | Cons |
| --- | --- | --- |
| Option A |  |  |
| Option B |  |  |

## Decision

We choose the option because of the drivers above.

## Consequences

### Positive

- …

### Negative and trade-offs

- …

## Validation

Explain how we will know that the decision works.

## Follow-up and review

- [ ] Review this decision on a set date
`,

  'technical-design': `
# Technical design title

> Author:\\
> Reviewers:\\
> Status: Draft\\
> Date: {date}

## Summary

Describe the change and its effect in a short paragraph.

## Context

Explain the current system and why it must change.

## Goals and non-goals

### Goals

- …

### Non-goals

- …

## Proposal overview

Describe the solution at a level that a new team member can follow.

## Detailed design

### Interfaces and data model

- …

### State and consistency

- …

### Security and privacy

- …

### Performance and capacity

- …

## Migration, rollout, and rollback

1. Migration
2. Rollout
3. Rollback

## Observability and testing

- Metrics and logs:
- Tests:

## Alternatives and open questions

| Alternative | Why not chosen |
| --- | --- |
|  |  |
`,
};

export default en;
