import { UserRound } from 'lucide-react';
import { useState } from 'react';

/** The first character (a whole code point) of the trimmed name, in capitals. */
export function avatarInitial(name: string): string {
  const first = Array.from(name.trim())[0];
  return first ? first.toUpperCase() : '';
}

export function UserAvatar({ name, avatarUrl, size = 28, className = '' }: { name: string; avatarUrl?: string | null; size?: number; className?: string }) {
  const [failed, setFailed] = useState(false);
  const box = { width: size, height: size };
  if (avatarUrl && !failed) {
    return (
      <img src={avatarUrl} alt="" referrerPolicy="no-referrer" onError={() => setFailed(true)} style={box} className={`rounded-full object-cover ${className}`} />
    );
  }
  const initial = avatarInitial(name);
  return (
    <span
      aria-hidden="true"
      style={{ ...box, fontSize: Math.round(size * 0.45) }}
      className={`inline-flex items-center justify-center rounded-full bg-[var(--cinnabar-soft)] text-[var(--cinnabar)] ${className}`}
    >
      {initial || <UserRound size={Math.round(size * 0.55)} />}
    </span>
  );
}
