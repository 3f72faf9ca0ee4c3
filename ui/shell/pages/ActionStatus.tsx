// One action at a time per card, and the line under its buttons saying how the last one ended: a status, or
// an alert when it failed.
import { useCallback, useRef, useState } from 'react';
import { useTranslate } from '@/i18n/language';
import { isDialogUnavailable } from '@/services/file-dialogs';
import { failureNotice, noticeText, type Notice } from '@/shell/notice';

export interface ActionMessage {
  notice: Notice;
  failed: boolean;
}

export const NO_DIALOG_NOTICE: Notice = {
  text: 'No file dialog is available here: backup, restore and log export need the Tandura window.',
};

/**
 * How saving a file through the host's dialog ended: `savedText` with the file's `{path}`, nothing when the
 * dialog was cancelled (`save` answers null), or the failure after `failedPrefix`.
 */
export async function savedFileMessage(
  save: () => Promise<string | null>,
  savedText: string,
  failedPrefix: string,
): Promise<ActionMessage | null> {
  try {
    const path = await save();
    return path === null ? null : { notice: { text: savedText, values: { path } }, failed: false };
  } catch (error) {
    const notice = isDialogUnavailable(error) ? NO_DIALOG_NOTICE : failureNotice(failedPrefix, error);
    return { notice, failed: true };
  }
}

export interface ActionRunner {
  busy: boolean;
  message: ActionMessage | null;
  /** Runs `action` unless one is running; its answer becomes the message (null: nothing to say). */
  run: (action: () => Promise<ActionMessage | null>) => Promise<void>;
}

export function useActionRunner(): ActionRunner {
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [message, setMessage] = useState<ActionMessage | null>(null);
  const run = useCallback(async (action: () => Promise<ActionMessage | null>) => {
    // A ref, not state: a second press in the same frame must already be refused.
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setMessage(null);
    try {
      setMessage(await action());
    } finally {
      running.current = false;
      setBusy(false);
    }
  }, []);
  return { busy, message, run };
}

export function ActionStatus({ message }: { message: ActionMessage | null }) {
  const { t } = useTranslate();
  if (message === null) return null;
  return (
    <p
      role={message.failed ? 'alert' : 'status'}
      className={
        message.failed
          ? 'rounded-md border border-destructive/40 bg-destructive/5 px-3 py-2 text-sm break-words text-destructive'
          : 'rounded-md bg-secondary px-3 py-2 text-sm break-all text-muted-foreground'
      }
    >
      {noticeText(message.notice, t)}
    </p>
  );
}
