// tarn mcp driven as a hostile client would drive it, with raw JSON-RPC
// lines: arguments that try to become options, floods of calls and
// cancellations, malformed and huge lines, and a client that goes away
// mid-call. The server must answer with protocol only, never touch a file
// it was not asked to, and stay bounded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { TARN, Mock, RawServer, privateEnv } from './support.mjs';

let mock;
let world;
let scratch;

const INITIALIZE = { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'hostile', version: '1' } };

before(async () => {
  mock = await Mock.start();
  world = privateEnv(mock, (await mock.newSession()).access_token);
  scratch = mkdtempSync(join(tmpdir(), 'tarn-mcp-hostile-'));
});

after(() => {
  mock.stop();
  world.cleanup();
  rmSync(scratch, { recursive: true, force: true });
});

async function started(args = []) {
  const server = new RawServer(args, world.env);
  const init = await server.request('initialize', INITIALIZE);
  assert.ok(init.result, JSON.stringify(init));
  return server;
}

function call(server, name, args, id) {
  return server.request('tools/call', { name, arguments: args }, id);
}

// Peak resident memory and thread count of a running process, from /proc.
function processStatus(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(status)[1]);
  return { peakKiB: field('VmHWM'), threads: field('Threads') };
}

test('path keys that name runner options are refused, and nothing reaches a file', async () => {
  const secret = join(scratch, 'service-account.json');
  writeFileSync(secret, JSON.stringify({ private_key: '-----BEGIN PRIVATE KEY-----secret' }));
  const profile = join(scratch, 'profile');
  const server = await started();
  await mock.reset();

  const described = await call(server, 'catalog_describe', { operation: 'content.assets.get' });
  const pathTemplate = described.result.structuredContent.operation.path;
  const parameter = /\{([^}]+)\}/.exec(pathTemplate)[1];

  const attempts = [
    ['reviews.list', { input: secret }, { dry_run: true }],
    ['content.assets.get', { input: secret }, { dry_run: true }],
    ['reviews.list', { output: profile }, {}],
    ['reviews.list', { upload: secret }, {}],
    ['reviews.list', { file: secret }, {}],
    ['reviews.list', { input: '-' }, {}],
    ['reviews.list', { input: '/dev/zero' }, {}],
    ['reviews.list', { format: 'csv' }, {}],
    ['reviews.list', { timeout: '1ns' }, {}],
    ['reviews.list', { set: 'a=1' }, {}],
    ['reviews.list', { query: 'a=1' }, {}],
    ['content.assets.get', { [parameter]: 'p1', output: profile }, {}],
  ];
  for (const [operation, path, extra] of attempts) {
    const answer = await call(server, 'catalog_call', { operation, path, project: 'my-game', ...extra });
    const result = answer.result;
    assert.equal(result.isError, true, JSON.stringify(answer));
    const { code, message } = result.structuredContent;
    assert.equal(code, 'invalid_input', message);
    if (operation === 'content.assets.get') assert.match(message, new RegExp(`"${parameter}"`));
    else assert.match(message, /takes no path values/);
  }
  // A GET carries no body.
  const withBody = await call(server, 'catalog_call', { operation: 'reviews.list', body: { a: 1 }, project: 'my-game' });
  assert.match(withBody.result.structuredContent.message, /takes no body/);

  // The server still reads its own input: the next request is answered.
  const ping = await server.request('ping', {});
  assert.ok(ping.result);
  assert.equal(await server.close(), 0);
  assert.ok(!existsSync(profile), 'no file was written');
  assert.ok(!server.stderr.includes('PRIVATE KEY'));
  assert.deepEqual((await mock.requests()).filter((r) => r.path.startsWith('/api/') && !r.path.startsWith('/api/cli')), []);
});

test('a catalog call carries its operation as the command label and runs once', async () => {
  const server = await started();
  await mock.reset();
  const answer = await call(server, 'catalog_call', { operation: 'reviews.list', project: 'my-game' });
  assert.equal(answer.result.isError, false, JSON.stringify(answer.result.content));
  const requests = (await mock.requests()).filter((r) => r.path === '/api/reviews');
  assert.equal(requests.length, 1);
  const label = requests[0].headers['X-Tarn-Command'] ?? requests[0].headers['x-tarn-command'];
  assert.equal(label, 'reviews.list');
  // Text content is the compact form of the structured result.
  assert.equal(answer.result.content[0].text, JSON.stringify(answer.result.structuredContent));
  assert.equal(await server.close(), 0);
});

test('on a host whose libpng cannot be loaded each chart call fails alone, and the server goes on', async () => {
  // An empty file of libpng's name ahead of the system's on the loader's
  // path: the loader takes it and refuses it.
  const libraries = join(scratch, 'broken-libraries');
  mkdirSync(libraries);
  writeFileSync(join(libraries, 'libpng16.so.16'), '');
  const server = new RawServer([], { ...world.env, LD_LIBRARY_PATH: libraries });
  const init = await server.request('initialize', INITIALIZE);
  assert.ok(init.result, JSON.stringify(init));
  // A server that ends fails the test rather than leaving the calls unanswered.
  const answered = (answer) => Promise.race([answer, server.exited.then((code) => {
    throw new Error(`tarn mcp ended with ${code}: ${server.stderr}`);
  })]);
  const chart = { id: 'reviews_daily', project: 'my-game', from: '2026-03-01', to: '2026-03-07' };
  // Another call in flight beside the first chart, and a chart again after.
  const [first, listed] = await Promise.all([
    answered(call(server, 'chart', chart)), answered(call(server, 'charts_list', {}))]);
  const again = await answered(call(server, 'chart', chart));
  for (const answer of [first, again]) {
    assert.equal(answer.result.isError, true, JSON.stringify(answer));
    const { code, message } = answer.result.structuredContent;
    assert.equal(code, 'command_failed', message);
    assert.equal(message, `cannot load libpng16.so.16 (Debian package libpng16-16): ${libraries}/libpng16.so.16: file too short`);
  }
  assert.equal(listed.result.isError, false, JSON.stringify(listed).slice(0, 300));
  const ping = await server.request('ping', {});
  assert.ok(ping.result);
  assert.equal(await server.close(), 0);
  assert.equal(server.stderr, '');
});

test('deep input is answered compactly', async () => {
  const server = await started();
  // 4,000 levels of nesting (24 KB) as the body of a dry run.
  let body = '1';
  for (let i = 0; i < 4000; i++) body = `{"a":${body}}`;
  const line = `{"jsonrpc":"2.0","id":"deep","method":"tools/call","params":{"name":"catalog_call","arguments":` +
    `{"operation":"dashboard.layout.update","project":"my-game","dry_run":true,"body":{"layout":${body}}}}}`;
  const answered = new Promise((resolve) => server.pending.set('deep', resolve));
  let answerBytes = 0;
  server.child.stdout.on('data', (d) => { answerBytes += d.length; });
  server.sendLine(line);
  const answer = await answered;
  assert.equal(answer.result.isError, false, JSON.stringify(answer).slice(0, 300));
  assert.equal(answer.result.structuredContent.preview_only, true);
  const { peakKiB } = processStatus(server.child.pid);
  console.log(`deep dry run: request ${line.length} bytes, answer ${answerBytes} bytes, server peak ${peakKiB} KiB`);
  assert.ok(answerBytes < 1024 * 1024, `answer of ${answerBytes} bytes`);
  assert.equal(await server.close(), 0);
});

test('soak: floods of calls, cancellations, malformed and huge lines', async () => {
  const server = await started();
  await mock.reset();
  // Every read of reviews waits, so calls pile up, long enough that every
  // cancellation arrives while its call still runs or waits.
  await mock.script({ method: 'GET', path: '/api/reviews', status: 200, body: { reviews: [] }, delay_ms: 1000, times: 1000 });
  const calls = [];
  const total = 300;
  for (let i = 0; i < total; i++) {
    calls.push(call(server, 'catalog_call', { operation: 'reviews.list', project: 'my-game' }, `c${i}`));
  }
  // Cancel half of them at once, and send malformed lines in between.
  for (let i = 0; i < total; i += 2) {
    server.sendLine(JSON.stringify({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: `c${i}` } }));
    server.sendLine('{"jsonrpc":"2.0","id":');
    server.sendLine('[]');
  }
  let peakThreads = 0;
  const sampler = setInterval(() => {
    try { peakThreads = Math.max(peakThreads, processStatus(server.child.pid).threads); } catch { /* exited */ }
  }, 20);
  // A line over the limit is refused and the rest of the stream still read.
  server.sendLine('x'.repeat(17 * 1024 * 1024));
  const ping = await server.request('ping', {}, 'after-huge');
  assert.ok(ping.result);

  // A cancelled call gets no answer, unless it was refused as busy before
  // its cancellation arrived.
  const lateAnswers = [];
  calls.forEach((c, i) => { if (i % 2 === 0) c.then((m) => lateAnswers.push(m)); });
  const settled = await Promise.all(calls.filter((_, i) => i % 2 === 1));
  clearInterval(sampler);
  let busy = 0;
  let answered = 0;
  for (const message of settled) {
    if (message.error) {
      assert.equal(message.error.code, -32000, JSON.stringify(message.error));
      busy += 1;
    } else {
      answered += 1;
    }
  }
  const { peakKiB } = processStatus(server.child.pid);
  console.log(`soak: ${total} calls, ${total / 2} cancelled, ${answered} answered, ${busy} refused as busy, ` +
    `peak ${peakThreads} threads, peak ${peakKiB} KiB`);
  // 8 workers, the reader, the interrupt watcher and a few of the libraries'.
  assert.ok(peakThreads <= 16, `${peakThreads} threads`);
  assert.ok(busy > 0 && answered > 0, `${busy} busy, ${answered} answered`);
  assert.equal(await server.close(), 0);
  for (const message of lateAnswers) assert.equal(message.error?.code, -32000, JSON.stringify(message).slice(0, 200));
});

test('input closed mid-call: the call finishes and the server exits', async () => {
  const server = await started();
  await mock.reset();
  await mock.script({ method: 'GET', path: '/api/reviews', status: 200, body: { reviews: [] }, delay_ms: 500, times: 1 });
  const answer = call(server, 'catalog_call', { operation: 'reviews.list', project: 'my-game' });
  server.child.stdin.end();
  assert.equal((await answer).result.isError, false);
  assert.equal(await server.exited, 0);
});

test('standard output closed: the server ends without a crash', async () => {
  const child = spawn(TARN, ['mcp'], { env: world.env, stdio: ['pipe', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  child.stdout.destroy();
  child.stdin.write(JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'initialize', params: INITIALIZE }) + '\n');
  child.stdin.write(JSON.stringify({ jsonrpc: '2.0', id: 2, method: 'ping' }) + '\n');
  child.stdin.end();
  const { signal } = await exited;
  assert.ok(signal === null || signal === 'SIGPIPE', `ended by ${signal}`);
});
