// Open editors register a flush here; a synchronisation push or a sign-out
// proceeds only when every registered flush reports ready.

export type Preparation = () => Promise<boolean> | boolean;

const preparations = new Set<Preparation>();

function register(preparation: Preparation): () => void {
  // A wrapper keeps two registrations of the same function independent.
  const entry: Preparation = () => preparation();
  preparations.add(entry);
  return () => void preparations.delete(entry);
}

async function prepareAll(): Promise<boolean> {
  const outcomes = await Promise.all(
    [...preparations].map(async (preparation) => {
      try {
        return (await preparation()) === true;
      } catch {
        return false;
      }
    }),
  );
  return outcomes.every(Boolean);
}

export const registerDesktopSyncPreparation = register;
export const registerDesktopLogoutPreparation = register;
export const prepareDesktopSync = prepareAll;
export const prepareDesktopLogout = prepareAll;
