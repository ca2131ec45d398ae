// tarn mcp: the size of the default tools listing (goal: under 16 KB of
// JSON), the sizes of the usual results, and the time from spawning the
// server to the first tool result against a warm tarn-mock (goal: under
// 50 ms).
// Usage: node bench/mcp_bench.mjs <tarn> <tarn-mock> [runs]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const [tarn, mockBinary, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 50);
const meta = {
  'io.modelcontextprotocol/protocolVersion': '2026-07-28',
  'io.modelcontextprotocol/clientCapabilities': {},
};

const mock = spawn(mockBinary, ['--exit-on-stdin-close'], { stdio: ['pipe', 'pipe', 'inherit'] });
const port = Number(await new Promise((resolve) => createInterface({ input: mock.stdout }).once('line', resolve)));
const url = `http://127.0.0.1:${port}`;
const session = await (await fetch(`${url}/__mock/sessions`, { method: 'POST', body: '{}' })).json();
const root = mkdtempSync(join(tmpdir(), 'tarn-mcp-bench-'));
const env = { PATH: '/usr/bin:/bin', HOME: root, XDG_RUNTIME_DIR: root, TARN_CONFIG_DIR: join(root, 'config'),
  TARN_API_URL: url, TARN_TOKEN: session.access_token };

// Sends `lines` to a fresh server; resolves with the answer to id 1 and the
// milliseconds from spawn to it.
function exchange(lines) {
  return new Promise((resolve, reject) => {
    const started = process.hrtime.bigint();
    const child = spawn(tarn, ['mcp'], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    createInterface({ input: child.stdout }).on('line', (line) => {
      const message = JSON.parse(line);
      if (message.id !== 1) return;
      const ms = Number(process.hrtime.bigint() - started) / 1e6;
      child.stdin.end();
      child.once('exit', () => resolve({ message, ms }));
    });
    child.once('error', reject);
    for (const line of lines) child.stdin.write(JSON.stringify(line) + '\n');
  });
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(1);
  return `median ${at(0.5)} ms, p90 ${at(0.9)} ms, min ${sorted[0].toFixed(1)} ms (${sorted.length} runs)`;
}

const listing = await exchange([{ jsonrpc: '2.0', id: 1, method: 'tools/list', params: { _meta: meta } }]);
const { tools } = listing.message.result;
const size = JSON.stringify({ tools }).length;
console.log(`default tools listing: ${tools.length} tools, ${size} bytes of JSON (${(size / 1024).toFixed(1)} KiB; goal < 16 KiB)`);

// The sizes of the usual results, each from a fresh server: the whole
// answer line less any image (what an agent's context receives), and its
// text content. Goals: a week of wishlist history, the context briefing and
// a chart without its image under 4 KB of text; nothing over 64 KB unless
// the call asks for more (all gathers up to its byte cap, 256 KB).
console.log('result sizes (answer line without image / text content, bytes):');
await fetch(`${url}/__mock/settings`, { method: 'POST', body: JSON.stringify({ reviews_total: 20000 }) });
const week = { project: 'my-game', from: '2026-03-01', to: '2026-03-07' };
for (const [label, name, args] of [
  ['context', 'context', { project: 'my-game' }],
  ['wishlists_history, a week', 'wishlists_history', { ...week }],
  ['wishlists_history, 180 days', 'wishlists_history', { project: 'my-game', days: 180 }],
  ['charts_list', 'charts_list', {}],
  ['chart reviews_daily, without its image', 'chart', { ...week, id: 'reviews_daily' }],
  ['catalog_call reviews.list', 'catalog_call', { operation: 'reviews.list', project: 'my-game' }],
  ['catalog_call reviews.list all (20,000 rows)', 'catalog_call', { operation: 'reviews.list', project: 'my-game', all: true }],
]) {
  const { message } = await exchange([{ jsonrpc: '2.0', id: 1, method: 'tools/call', params: { _meta: meta, name, arguments: args } }]);
  const { result } = message;
  if (result?.isError !== false) throw new Error(`${label}: ${JSON.stringify(message).slice(0, 500)}`);
  const content = result.content.filter((c) => c.type !== 'image');
  const line = Buffer.byteLength(JSON.stringify({ ...message, result: { ...result, content } }));
  const text = content.filter((c) => c.type === 'text').reduce((n, c) => n + Buffer.byteLength(c.text), 0);
  console.log(`  ${label.padEnd(45)} ${String(line).padStart(9)} ${String(text).padStart(9)}`);
}
await fetch(`${url}/__mock/reset`, { method: 'POST', body: '{}' });

const call = { jsonrpc: '2.0', id: 1, method: 'tools/call', params: { _meta: meta, name: 'projects_list', arguments: {} } };
const handshake = [
  { jsonrpc: '2.0', id: 0, method: 'initialize', params: { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'bench', version: '1' } } },
  { jsonrpc: '2.0', method: 'notifications/initialized' },
  { jsonrpc: '2.0', id: 1, method: 'tools/call', params: { name: 'projects_list', arguments: {} } },
];
for (let i = 0; i < 5; i++) await exchange([call]);  // warms the mock and the page cache
const stateless = [];
const initialized = [];
for (let i = 0; i < runs; i++) {
  const r = await exchange([call]);
  if (r.message.result?.isError !== false) throw new Error(JSON.stringify(r.message));
  stateless.push(r.ms);
  initialized.push((await exchange(handshake)).ms);
}
// The same machine's floor: spawning tarn for its version alone.
const floor = [];
for (let i = 0; i < runs; i++) {
  const started = process.hrtime.bigint();
  await new Promise((resolve) => spawn(tarn, ['version'], { env, stdio: 'ignore' }).once('exit', resolve));
  floor.push(Number(process.hrtime.bigint() - started) / 1e6);
}
console.log(`baseline, spawn of tarn version: ${summary(floor)}`);
// The same read as a command line, for the server's own share.
const cli = [];
for (let i = 0; i < runs; i++) {
  const started = process.hrtime.bigint();
  await new Promise((resolve) => spawn(tarn, ['projects', 'list'], { env, stdio: 'ignore' }).once('exit', resolve));
  cli.push(Number(process.hrtime.bigint() - started) / 1e6);
}
console.log(`baseline, tarn projects list as a command: ${summary(cli)}`);
console.log(`spawn to first tool result, 2026-07-28 (one request): ${summary(stateless)}; goal < 50 ms`);
console.log(`spawn to first tool result, 2025-11-25 (handshake first): ${summary(initialized)}`);

// Concurrent slow reads in one session: each read waits 500 ms at the
// mock; 8 at once should take about as long as one (goal: under 1.5x).
async function slowReads(count) {
  await fetch(`${url}/__mock/script`, { method: 'POST', body: JSON.stringify(
    { method: 'GET', path: '/api/reviews', status: 200, body: { reviews: [] }, delay_ms: 500, times: count }) });
  const child = spawn(tarn, ['mcp'], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = new Map();
  createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    answers.get(message.id)?.(message);
  });
  const started = process.hrtime.bigint();
  const calls = [];
  for (let id = 1; id <= count; id++) {
    calls.push(new Promise((resolve) => answers.set(id, resolve)));
    child.stdin.write(JSON.stringify({ jsonrpc: '2.0', id, method: 'tools/call', params: { _meta: meta,
      name: 'catalog_call', arguments: { operation: 'reviews.list', project: 'my-game' } } }) + '\n');
  }
  for (const message of await Promise.all(calls)) {
    if (message.result?.isError !== false) throw new Error(JSON.stringify(message));
  }
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  child.stdin.end();
  await new Promise((resolve) => child.once('exit', resolve));
  return ms;
}
const one = await slowReads(1);
const eight = await slowReads(8);
console.log(`slow reads in one session (500 ms each at the mock): 1 call ${one.toFixed(0)} ms, ` +
  `8 concurrent ${eight.toFixed(0)} ms = ${(eight / one).toFixed(2)}x; goal < 1.5x`);

mock.stdin.end();
mock.kill();
rmSync(root, { recursive: true, force: true });
