// Reads long bodies for keeping away from the page thread, which may be busy with typing.
import { createEditorExtensions } from '../extensions';
import { createMarkdownCodec } from './codec';
import { readForKeeping, type KeptReading } from './keptReading';

export type KeptReadingAnswer = ({ ok: true } & KeptReading) | { ok: false; error: string };

const codec = createMarkdownCodec(createEditorExtensions(''));

self.onmessage = async (event: MessageEvent<string>) => {
  let answer: KeptReadingAnswer;
  try {
    answer = { ok: true, ...(await readForKeeping(codec, event.data)) };
  } catch (failure) {
    // The failure's kind only: its message may quote the body.
    answer = { ok: false, error: failure instanceof Error ? failure.name : typeof failure };
  }
  self.postMessage(answer);
};
