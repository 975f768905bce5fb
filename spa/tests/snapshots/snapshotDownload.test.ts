import { unzipSync } from 'fflate';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { downloadConfigSnapshotZip, readSelectedFiles } from '../../src/snapshots';

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('snapshot downloads and selected files', () => {
  it('downloads the archive under its safe name and releases the address a second later', async () => {
    vi.useFakeTimers();
    let blob: Blob | undefined;
    const create = vi.spyOn(URL, 'createObjectURL').mockImplementation((value) => {
      blob = value as Blob;
      return 'blob:snapshot';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });

    downloadConfigSnapshotZip([{ path: './a.conf', bytes: new Uint8Array([65]) }], 'My config / work');
    expect(create).toHaveBeenCalledOnce();
    expect(clicked).toEqual(['My_config_work.zip']);
    expect(blob?.type).toBe('application/zip');
    expect(Object.keys(unzipSync(new Uint8Array(await blob!.arrayBuffer())))).toEqual(['a.conf']);
    vi.advanceTimersByTime(999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:snapshot');
  });

  it('takes a folder selection relative path, else the file name', async () => {
    const inFolder = new File(['x'], 'config.toml');
    Object.defineProperty(inFolder, 'webkitRelativePath', { value: 'dotfiles/.codex/config.toml' });
    const alone = new File(['yz'], '.zshrc');
    const files = await readSelectedFiles([inFolder, alone]);
    expect(files.map((file) => [file.path, Array.from(file.bytes)])).toEqual([
      ['dotfiles/.codex/config.toml', [120]],
      ['.zshrc', [121, 122]],
    ]);
  });
});
