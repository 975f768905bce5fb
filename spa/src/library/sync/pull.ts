// The receiving half of a synchronisation round. The service's lists are not
// reconciled with the rows yet: a round pushes, and a pull-only request
// answers the rows as they stand.

export interface PullOptions {
  readOnly: boolean;
  /** Called whenever a write changed a row. */
  onChange: () => void;
}

export async function pullRemoteSnapshot(accountId: string, options: PullOptions): Promise<void> {
  void accountId;
  void options;
}
