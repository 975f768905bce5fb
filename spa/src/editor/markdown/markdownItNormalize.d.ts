// The parser's own line-ending and NUL normalising, a core rule its package ships untyped.
declare module 'markdown-it/lib/rules_core/normalize.mjs' {
  import type StateCore from 'markdown-it/lib/rules_core/state_core.mjs';

  export default function normalize(state: StateCore): void;
}
