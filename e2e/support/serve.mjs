// Starts `tandura --serve` with its own temporary configuration and data directories, for end-to-end tests.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

/** The host executable under test: $TANDURA_APP, else build/app/tandura. */
export function appPath() {
  return process.env.TANDURA_APP ?? path.join(repoRoot, 'build/app/tandura');
}

/** The CMake build directory that produced appPath(): $TANDURA_BUILD_DIR, else the parent of its app/ folder. */
export function buildDir() {
  return process.env.TANDURA_BUILD_DIR ?? path.resolve(path.dirname(appPath()), '..');
}

/**
 * Starts serve mode and waits for its address line.
 *
 * @param {object} [options]
 * @param {string} [options.app] the host executable (default appPath()).
 * @param {string} [options.configDir] used as XDG_CONFIG_HOME (the workspace is `<configDir>/com.tandura.desktop/tandura.db`);
 *   a fresh temporary directory when absent (removed by stop()).
 * @param {string} [options.dataDir] used as XDG_DATA_HOME; temporary when absent.
 * @param {string} [options.resourceDir] TANDURA_RESOURCE_DIR (where `data/tandura-reference.sqlite` is looked for).
 * @param {Record<string, string>} [options.env] extra environment.
 * @param {number} [options.timeoutMs] how long to wait for the address line (default 30 s).
 * @param {string[]} [options.launcher] a command that runs the host in its own process (e.g. prlimit ... --).
 * @param {string[]} [options.args] more options for the host (e.g. --header-timeout 1, --import-root DIR).
 * @returns {Promise<{url: string, origin: string, token: string, configDir: string, dataDir: string,
 *   workspaceDir: string, process: import('node:child_process').ChildProcess, stderr(): string,
 *   invoke(cmd: string, args?: object): Promise<unknown>, post(body: string, headers?: object): Promise<Response>,
 *   subscribe(onMessage: (message: object) => void): Promise<{close(): void}>, stop(): Promise<{code: number|null, signal: string|null}>}>}
 *   Rejects when the host exits before it is ready; the error carries `code`, `signal` and `stderr`.
 */
export async function startServe({
  app = appPath(),
  configDir,
  dataDir,
  resourceDir,
  env = {},
  timeoutMs = 30000,
  launcher = [],
  args = [],
} = {}) {
  const made = [];
  const temporary = (prefix) => {
    const dir = mkdtempSync(path.join(tmpdir(), prefix));
    made.push(dir);
    return dir;
  };
  const config = configDir ?? temporary('tandura-config-');
  const data = dataDir ?? temporary('tandura-data-');
  // The host log goes beside the data, never into the user's own state folder.
  const childEnv = {
    ...process.env,
    XDG_CONFIG_HOME: config,
    XDG_DATA_HOME: data,
    XDG_STATE_HOME: path.join(data, 'state'),
    ...env,
  };
  if (resourceDir) childEnv.TANDURA_RESOURCE_DIR = resourceDir;

  const command = [...launcher, app, '--serve', '--port', '0', ...args];
  const child = spawn(command[0], command.slice(1), {
    env: childEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errText = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => {
    errText += chunk;
  });
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve({ code, signal }));
  });
  const cleanup = () => {
    for (const dir of made) rmSync(dir, { recursive: true, force: true });
  };

  let url;
  try {
    url = await new Promise((resolve, reject) => {
      let outText = '';
      const timer = setTimeout(
        () => reject(new Error(`serve mode printed no address within ${timeoutMs} ms`)),
        timeoutMs,
      );
      child.stdout.setEncoding('utf8');
      child.stdout.on('data', (chunk) => {
        outText += chunk;
        const line = outText.split('\n').find((l) => l.startsWith('http://'));
        if (line) {
          clearTimeout(timer);
          resolve(line.trim());
        }
      });
      exited.then(({ code, signal }) => {
        clearTimeout(timer);
        const error = new Error(
          `tandura --serve exited before it was ready (code ${code}, signal ${signal})`,
        );
        Object.assign(error, { code, signal, stderr: errText });
        reject(error);
      });
      child.once('error', (error) => {
        clearTimeout(timer);
        reject(error);
      });
    });
  } catch (error) {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    await exited;
    cleanup();
    throw error;
  }

  const origin = new URL(url).origin;
  const token = new URL(url).hash.replace(/^#token=/, '');
  const post = (body, headers = { Authorization: `Bearer ${token}` }) =>
    fetch(`${origin}/ipc/invoke`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...headers },
      body,
    });

  return {
    url,
    origin,
    token,
    configDir: config,
    dataDir: data,
    workspaceDir: path.join(config, 'com.tandura.desktop'),
    process: child,
    stderr: () => errText,
    post,
    /** Resolves with the command's result; rejects with its error value, as the page's bridge does. */
    async invoke(cmd, args = {}) {
      const response = await post(JSON.stringify({ cmd, args }));
      if (response.status !== 200) throw new Error(`HTTP ${response.status}: ${await response.text()}`);
      const answer = await response.json();
      if (answer.ok) return answer.result;
      throw answer.error;
    },
    /** Reads the event stream; messages are {channel, ...} as the page receives them, in order. */
    async subscribe(onMessage) {
      const controller = new AbortController();
      const response = await fetch(`${origin}/ipc/events?token=${encodeURIComponent(token)}`, {
        signal: controller.signal,
      });
      if (response.status !== 200) throw new Error(`event stream refused: HTTP ${response.status}`);
      (async () => {
        const decoder = new TextDecoder();
        let buffer = '';
        try {
          for await (const chunk of response.body) {
            buffer += decoder.decode(chunk, { stream: true });
            let end;
            while ((end = buffer.indexOf('\n\n')) >= 0) {
              const frame = buffer.slice(0, end);
              buffer = buffer.slice(end + 2);
              const data = frame
                .split('\n')
                .filter((l) => l.startsWith('data: '))
                .map((l) => l.slice(6));
              // A JSON header, and for a line message the line itself as its payload.
              if (data.length === 0) continue;
              const message = JSON.parse(data[0]);
              if (data.length > 1) message.payload = data.slice(1).join('\n');
              onMessage(message);
            }
          }
        } catch {
          // aborted by close() or by the host ending
        }
      })();
      return { close: () => controller.abort() };
    },
    /** Ends the host (SIGTERM, then SIGKILL after 5 s) and removes the directories it made. */
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
        const result = await exited;
        clearTimeout(timer);
        cleanup();
        return result;
      }
      const result = await exited;
      cleanup();
      return result;
    },
  };
}
