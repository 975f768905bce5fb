import { useEffect, useState } from 'react';

// The blocks a new document starts with, in the classes the editor gives them.
const SAMPLE = `
<h1>Aa</h1><h2>Aa</h2><h3>Aa</h3>
<blockquote><p>Aa<br />Aa</p></blockquote>
<p>Aa <strong>Aa</strong> <em>Aa</em> <code>Aa</code> <a href="#">Aa</a></p>
<ul data-type="taskList"><li data-checked="false"><label><input type="checkbox" tabindex="-1" /><span></span></label><div><p>Aa</p></div></li></ul>
<ul><li><p>Aa</p></li></ul><ol><li><p>Aa</p></li></ol>
<div class="tableWrapper"><table><tbody><tr><th><p>Aa</p></th><th><p>Aa</p></th></tr><tr><td><p>Aa</p></td><td><p>Aa</p></td></tr></tbody></table></div>
<pre class="vt-code-block"><code>Aa</code></pre><hr />`;

const HIDDEN = { position: 'fixed', left: '-10000px', top: 0, width: '48rem', visibility: 'hidden', pointerEvents: 'none' } as const;

/**
 * Lays a small editor sample out once, unseen, a moment after the dialog shows:
 * the first editor page of a session then finds its fonts and styles ready
 * instead of resolving them between the click and the document appearing.
 */
export function EditorLayoutWarmup() {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    // After the dialog's own first frame, so that it shows no later.
    let timer = 0;
    const frame = requestAnimationFrame(() => (timer = window.setTimeout(() => setShown(true), 0)));
    return () => {
      cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, []);
  if (!shown) return null;
  return (
    <div aria-hidden="true" style={HIDDEN}>
      <div className="ProseMirror prose prose-neutral dark:prose-invert max-w-none" dangerouslySetInnerHTML={{ __html: SAMPLE }} />
    </div>
  );
}
