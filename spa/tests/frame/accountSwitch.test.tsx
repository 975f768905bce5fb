import { QueryClient, QueryClientProvider, useQuery } from '@tanstack/react-query';
import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { watchSessionAccount } from '../../src/frame/api/watchSessionAccount';

function DocumentCount({ load }: { load: () => Promise<string> }) {
  const { data } = useQuery({ queryKey: ['documents'], queryFn: load });
  return <p>{data ?? 'loading'}</p>;
}

describe('account switch with a mounted page', () => {
  it('shows the new account data, never the previous account', async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    client.setQueryData(['session'], { user: { authUserId: 'a' }, revocationVersion: 0 });
    watchSessionAccount(client);
    let account = 'a';
    const load = async () => `documents of ${account}`;
    render(
      <QueryClientProvider client={client}>
        <DocumentCount load={load} />
      </QueryClientProvider>,
    );
    expect(await screen.findByText('documents of a')).toBeTruthy();

    account = 'b';
    act(() => {
      client.setQueryData(['session'], { user: { authUserId: 'b' }, revocationVersion: 0 });
    });
    // The cache forgets the old account at once; the screen follows on the next notification.
    expect(client.getQueryData(['documents'])).toBeUndefined();
    expect(await screen.findByText('documents of b')).toBeTruthy();
  });
});
