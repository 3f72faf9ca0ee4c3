// A binary file (a picture) through the save dialog: its exact bytes to the chosen file as base64, or a
// download where there is no dialog, and nothing when the breeder cancels.
import { describe, expect, it, vi } from 'vitest';
import { fakeHost } from '@/test-support/fake-host';
import { offerDownload } from './download';
import { saveBinaryFile, toBase64 } from './file-dialogs';

vi.mock('./download', () => ({ offerDownload: vi.fn() }));

// Every byte value, more than one slice long, so no byte is mangled and no slice is lost at a seam.
const BYTES = Uint8Array.from({ length: 0x8000 + 300 }, (_, at) => (at * 7 + 3) % 256);
const file = {
  suggestedName: 'pedigree-LONE.png',
  filter: { name: 'PNG image', extensions: ['png'] },
  blob: new Blob([BYTES], { type: 'image/png' }),
};

describe('saving a binary file', () => {
  it('writes the exact bytes, as base64, to the file the dialog chose', async () => {
    const host = fakeHost({
      dialog_save: () => ({ token: 't-9', path: '/home/u/p.png', name: 'p.png' }),
      dialog_write_bytes: () => ({ path: '/home/u/p.png', bytes: BYTES.length }),
    });
    expect(await saveBinaryFile(host.client, file)).toEqual({ kind: 'written', path: '/home/u/p.png' });
    const [asked, written] = host.calls;
    expect(asked).toEqual({
      command: 'dialog_save',
      args: { suggestedName: 'pedigree-LONE.png', filters: [file.filter] },
    });
    expect(written.command).toBe('dialog_write_bytes');
    expect(written.args.token).toBe('t-9');
    expect(Uint8Array.from(atob(String(written.args.base64)), (c) => c.charCodeAt(0))).toEqual(BYTES);
    expect(offerDownload).not.toHaveBeenCalled();
  });

  it('offers a download without a dialog, and does nothing when the dialog is cancelled', async () => {
    const unavailable = fakeHost({
      dialog_save: () => Promise.reject({ code: 'unavailable', message: 'no dialog' }),
    });
    expect(await saveBinaryFile(unavailable.client, file)).toEqual({
      kind: 'downloaded',
      name: 'pedigree-LONE.png',
    });
    expect(offerDownload).toHaveBeenCalledWith(file.blob, 'pedigree-LONE.png');

    const cancelled = fakeHost({ dialog_save: () => null });
    expect(await saveBinaryFile(cancelled.client, file)).toEqual({ kind: 'cancelled' });
    expect(cancelled.calls.map(({ command }) => command)).toEqual(['dialog_save']);
  });

  it('encodes as standard padded base64', () => {
    expect(toBase64(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 0xff]))).toBe('iVBORwD/');
    expect(toBase64(new Uint8Array([0xff]))).toBe('/w==');
  });
});
