// Shared set-up of the tarn mcp end-to-end tests: a tarn-mock on a free
// loopback port, a private configuration directory per server, a raw
// line-oriented JSON-RPC client for the revisions the SDK does not speak,
// and a server on HTTP with a look at its memory.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { inflateSync, crc32 } from 'node:zlib';

export const TARN = process.env.TARN_BINARY;
export const MOCK = process.env.TARN_MOCK_BINARY;
if (!TARN || !MOCK) throw new Error('TARN_BINARY and TARN_MOCK_BINARY must name the binaries under test');

export class Mock {
  static async start() {
    const mock = new Mock();
    mock.child = spawn(MOCK, ['--exit-on-stdin-close'], { stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = createInterface({ input: mock.child.stdout });
    const first = await new Promise((resolve, reject) => {
      lines.once('line', resolve);
      mock.child.once('exit', (code) => reject(new Error(`tarn-mock exited with ${code}`)));
    });
    mock.port = Number(first.trim());
    mock.url = `http://127.0.0.1:${mock.port}`;
    return mock;
  }
  async control(method, path, body) {
    const res = await fetch(this.url + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return res.json();
  }
  async newSession() { return this.control('POST', '/__mock/sessions', {}); }
  async requests() { return this.control('GET', '/__mock/requests'); }
  async script(answer) { return this.control('POST', '/__mock/script', answer); }
  async reset() { return this.control('POST', '/__mock/reset'); }
  stop() { this.child.stdin.end(); this.child.kill(); }
}

// A private world for one server: configuration, HOME and runtime
// directory of its own, so that no keyring or user file is reached.
export function privateEnv(mock, token) {
  const root = mkdtempSync(join(tmpdir(), 'tarn-mcp-test-'));
  const env = {
    PATH: '/usr/local/bin:/usr/bin:/bin',
    HOME: join(root, 'home'),
    XDG_RUNTIME_DIR: root,
    TARN_CONFIG_DIR: join(root, 'config'),
    TARN_API_URL: mock.url,
    LANG: 'C.UTF-8',
  };
  if (token) env.TARN_TOKEN = token;
  return { env, cleanup: () => rmSync(root, { recursive: true, force: true }) };
}

// Raw newline-delimited JSON-RPC over a spawned `tarn mcp`.
export class RawServer {
  constructor(args, env) {
    this.child = spawn(TARN, ['mcp', ...args], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.pending = new Map();
    this.notifications = [];
    this.stderr = '';
    this.child.stderr.on('data', (d) => { this.stderr += d; });
    this.exited = new Promise((resolve) => this.child.once('exit', (code) => resolve(code)));
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      const message = JSON.parse(line);  // anything but protocol on stdout fails here
      // A message with a method is the server's own request, whatever its id.
      if (message.method === undefined && message.id !== undefined && message.id !== null && this.pending.has(message.id)) {
        this.pending.get(message.id)(message);
        this.pending.delete(message.id);
      } else {
        this.notifications.push(message);
      }
    });
    this.nextId = 1;
  }
  sendLine(line) { this.child.stdin.write(line + '\n'); }
  request(method, params, id = this.nextId++) {
    const answer = new Promise((resolve) => this.pending.set(id, resolve));
    this.sendLine(JSON.stringify({ jsonrpc: '2.0', id, method, ...(params === undefined ? {} : { params }) }));
    return answer;
  }
  // The next message answered without an id we wait for (parse errors).
  async unsolicited() {
    for (let i = 0; i < 200 && this.notifications.length === 0; i++) await new Promise((r) => setTimeout(r, 10));
    return this.notifications.shift();
  }
  async close() {
    this.child.stdin.end();
    return this.exited;
  }
}

// A `tarn mcp --http` of its own in `env`; resolves once it has printed
// where it listens and the secret it wants.
export async function startHttpServer(env, args = []) {
  const child = spawn(TARN, ['mcp', '--http', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? signal)));
  const line = await new Promise((resolve, reject) => {
    child.stderr.on('data', (d) => {
      stderr += d;
      if (stderr.includes('\n')) resolve(stderr.split('\n')[0]);
    });
    exited.then((code) => reject(new Error(`tarn mcp --http exited with ${code}: ${stderr}`)));
  });
  const found = line.match(/^tarn mcp: serving (http:\/\/127\.0\.0\.1:(\d+)\/mcp); send "Authorization: Bearer ([0-9a-f]{64})"/);
  if (!found) {
    child.kill('SIGKILL');
    throw new Error(`tarn mcp --http announced: ${line}`);
  }
  return {
    child, pid: child.pid, url: found[1], port: Number(found[2]), secret: found[3], exited,
    stderr: () => stderr,
    stop() { child.kill('SIGINT'); return exited; },
    kill() { if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL'); },
  };
}

// Resident memory of a running process in KiB, from /proc (null once it has gone).
export function residentKiB(pid) {
  try {
    return Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return null;
  }
}

export const STATELESS_META = {
  'io.modelcontextprotocol/protocolVersion': '2026-07-28',
  'io.modelcontextprotocol/clientInfo': { name: 'raw-test', version: '1' },
  'io.modelcontextprotocol/clientCapabilities': {},
};

// Decodes a PNG far enough to trust it: signature, chunk CRCs, the header,
// and inflated image data of exactly the size the header implies.
export function decodePng(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!bytes.subarray(0, 8).equals(signature)) throw new Error('not a PNG signature');
  let offset = 8;
  let header;
  const idat = [];
  for (;;) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const data = bytes.subarray(offset + 8, offset + 8 + length);
    const crc = bytes.readUInt32BE(offset + 8 + length);
    if (crc32(bytes.subarray(offset + 4, offset + 8 + length)) !== crc) throw new Error(`bad CRC in ${type}`);
    if (type === 'IHDR') {
      header = { width: data.readUInt32BE(0), height: data.readUInt32BE(4), depth: data[8], colour: data[9] };
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    offset += 12 + length;
    if (type === 'IEND') break;
  }
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[header.colour];
  const rowBytes = Math.ceil((header.width * channels * header.depth) / 8);
  const pixels = inflateSync(Buffer.concat(idat));
  if (pixels.length !== header.height * (rowBytes + 1)) throw new Error('image data does not fit the header');
  for (let row = 0; row < header.height; row++) {
    if (pixels[row * (rowBytes + 1)] > 4) throw new Error('bad filter byte');
  }
  return header;
}
