// A desktop host for tests: each command answered by a handler the test gives, and channels it can send on.
import { createHostClient, type HostClient, type RawArgument, type TanduraHost } from '@/host/host';

/** Answers one call; a thrown value is what the command rejects with, as the real bridge would. */
export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeHost {
  /** The bridge as the page's global would be. */
  readonly bridge: TanduraHost;
  /** A client over that bridge, as services take it. */
  readonly client: HostClient;
  readonly calls: { command: string; args: Record<string, unknown> }[];
  handle(command: string, handler: CommandHandler): void;
  /** Sends `message` on the channel whose token the page handed to a command. */
  emit(token: string, message: unknown): void;
}

export function fakeHost(handlers: Record<string, CommandHandler> = {}): FakeHost {
  const table = new Map(Object.entries(handlers));
  const channels = new Map<string, (message: unknown) => void>();
  const calls: FakeHost['calls'] = [];
  const bridge: TanduraHost = {
    // A raw argument reaches the command as the host's bridge gives it: one more argument.
    async invoke<T>(command: string, given: Record<string, unknown> = {}, raw?: RawArgument) {
      const args = raw === undefined ? given : { ...given, [raw.name]: raw.text };
      calls.push({ command, args });
      const handler = table.get(command);
      if (!handler) throw `unknown command ${command}`;
      return (await handler(args)) as T;
    },
    channel(onMessage) {
      const token = `__CHANNEL__:${channels.size + 1}`;
      channels.set(token, onMessage);
      return token;
    },
  };
  return {
    bridge,
    client: createHostClient(bridge),
    calls,
    handle: (command, handler) => void table.set(command, handler),
    emit(token, message) {
      const deliver = channels.get(token);
      if (!deliver) throw new Error(`no channel ${token}`);
      deliver(message);
    },
  };
}
