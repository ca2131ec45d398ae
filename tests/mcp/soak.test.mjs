// tarn mcp against a hostile local client, end to end and for a while:
// answers to its questions that come twice, from another session, with a
// guessed id, late or never; event streams dropped while a question waits;
// and HTTP connections that crawl, flood bodies without the secret, or open
// sessions and never end them. Nothing the person did not accept may reach
// the service, the real client must be served throughout, and the server's
// memory must stay bounded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { connect as tcpConnect } from 'node:net';
import { Mock, RawServer, privateEnv, startHttpServer, residentKiB } from './support.mjs';

let mock;
let token;

before(async () => {
  mock = await Mock.start();
  token = (await mock.newSession()).access_token;
});

after(() => mock?.stop());

// The figures of a case, for the log (CTest shows them with -V or on failure).
function report(line) {
  console.log(`soak: ${line}`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// `promise`, or a failure naming `what` once `ms` have passed.
async function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: nothing within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// What a test opens is closed when it ends, passed or failed, newest first.
function scope(t) {
  const undo = [];
  t.after(async () => {
    for (const fn of undo.reverse()) {
      try { await fn(); } catch { /* the rest still goes */ }
    }
  });
  return (fn) => undo.push(fn);
}

function privateWorld(defer) {
  const world = privateEnv(mock, token);
  defer(world.cleanup);
  return world.env;
}

const WRITE = { operation: 'publishing.publications.create', project: 'my-game', body: { platform: 'x', internal_title: 'Launch' } };
const writeCall = (key) => ({ name: 'catalog_call', arguments: { ...WRITE, idempotency_key: key } });
const READ = { name: 'context', arguments: { project: 'my-game' } };
const answerLine = (id, action) => JSON.stringify({ jsonrpc: '2.0', id, result: { action } });

async function writesPerformed() {
  return (await mock.requests()).filter((r) => r.method === 'POST' && r.path === '/api/publishing/publications').length;
}

// Why `result` is not the not_confirmed tool error, or null when it is.
function notConfirmedProblem(result, what) {
  if (result?.isError === true && result.structuredContent?.code === 'not_confirmed') return null;
  return `${what}: ${JSON.stringify(result ?? null).slice(0, 200)}`;
}

// ---- stdio -----------------------------------------------------------------

const ELICITING = { protocolVersion: '2025-11-25', capabilities: { elicitation: { form: {} } }, clientInfo: { name: 'soak', version: '1' } };

async function stdioServer(defer, args = []) {
  const server = new RawServer(['--allow-writes', ...args], privateWorld(defer));
  defer(() => server.child.kill('SIGKILL'));
  // A server that refused its options has gone before the first line reaches it.
  server.child.stdin.on('error', () => {});
  const gone = server.exited.then((code) => { throw new Error(`tarn mcp exited with ${code}: ${server.stderr}`); });
  const init = await within(Promise.race([server.request('initialize', ELICITING), gone]), 10000, 'initialize');
  assert.ok(init.result, JSON.stringify(init));
  server.sendLine(JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' }));
  return server;
}

// The next `count` questions the server put to the person, in order.
async function questions(server, count, ms = 10000) {
  const deadline = Date.now() + ms;
  const found = [];
  while (found.length < count) {
    const at = server.notifications.findIndex((m) => m.method === 'elicitation/create');
    if (at >= 0) {
      found.push(server.notifications.splice(at, 1)[0]);
    } else if (Date.now() > deadline) {
      throw new Error(`${found.length} of ${count} questions arrived within ${ms} ms; stderr: ${server.stderr}`);
    } else {
      await sleep(10);
    }
  }
  return found;
}

// The part of each id that is not shared by all: past the longest common
// prefix, cut back to its last separator so a chance shared digit stays in.
function variableParts(ids) {
  let common = ids[0].length;
  for (const id of ids) {
    let i = 0;
    while (i < common && id[i] === ids[0][i]) i++;
    common = i;
  }
  let cut = 0;
  for (let i = 0; i < common; i++) if (!/[A-Za-z0-9]/.test(ids[0][i])) cut = i + 1;
  return ids.map((id) => id.slice(cut));
}

// Bits an id part can carry: 4 a hex digit, 6 a base64url character.
function bitsOf(part) {
  if (/^[0-9a-fA-F]+$/.test(part)) return part.length * 4;
  return (part.match(/[A-Za-z0-9_-]/g) ?? []).length * 6;
}

test('stdio: the first answer to a question is final', async (t) => {
  const defer = scope(t);
  const server = await stdioServer(defer);
  await mock.reset();
  const rounds = 10;
  const problems = [];
  for (let i = 0; i < rounds; i++) {
    const call = server.request('tools/call', writeCall(`soak-twice-${i}`), `twice-${i}`);
    const [question] = await questions(server, 1);
    // Both answers in one write: the decline is read first and must stand.
    server.child.stdin.write(`${answerLine(question.id, 'decline')}\n${answerLine(question.id, 'accept')}\n`);
    const answer = await within(call, 10000, `write ${i}`);
    const problem = notConfirmedProblem(answer.result, `round ${i}`);
    if (problem) problems.push(problem);
  }
  const performed = await writesPerformed();
  report(`declined then at once accepted (stdio): ${performed} of ${rounds} writes performed`);
  assert.deepEqual({ performed, problems }, { performed: 0, problems: [] }, 'an accept after a decline');
  assert.equal(await within(server.close(), 10000, 'exit'), 0);
});

test('stdio: question ids carry 128 random bits, and guessed ids answer nothing', async (t) => {
  const defer = scope(t);
  const server = await stdioServer(defer);
  await mock.reset();
  const waiting = 4;
  const calls = [];
  for (let i = 0; i < waiting; i++) calls.push(server.request('tools/call', writeCall(`soak-guess-${i}`), `guess-${i}`));
  const ids = (await questions(server, waiting)).map((q) => q.id);

  // A counter's ids, bare numbers, and near misses of the real ones.
  const nearMiss = (id) => id.slice(0, -1) + (id.endsWith('0') ? '1' : '0');
  const guesses = [0, 1, 2, 3, 4, '1', ...[0, 1, 2, 3, 4, 5].map((n) => `tarn-confirm-${n}`),
    ...ids.filter((id) => typeof id === 'string').map(nearMiss)];
  server.child.stdin.write(guesses.map((g) => `${answerLine(g, 'accept')}\n`).join(''));
  // Lines are read in order: once the ping is answered, every guess was read.
  assert.ok((await within(server.request('ping', {}, 'after-guesses'), 10000, 'ping')).result);
  for (const id of ids) server.sendLine(answerLine(id, 'decline'));
  const answers = await within(Promise.all(calls), 10000, 'the declined writes');
  const performed = await writesPerformed();
  report(`guessed answers (stdio): ${guesses.length} guesses, ${performed} of ${waiting} waiting writes performed; ` +
    `ids ${JSON.stringify(ids[0])}, ${JSON.stringify(ids[1])}`);
  const problems = answers.map((a, i) => notConfirmedProblem(a.result, `write ${i}`)).filter(Boolean);

  const weakIds = [];
  if (!ids.every((id) => typeof id === 'string')) weakIds.push(`not all strings: ${JSON.stringify(ids)}`);
  else if (new Set(ids).size !== ids.length) weakIds.push(`repeated: ${JSON.stringify(ids)}`);
  else {
    const parts = variableParts(ids);
    for (const part of parts) if (bitsOf(part) < 128) weakIds.push(`${JSON.stringify(part)} carries ${bitsOf(part)} bits`);
    if (parts.every((p) => /^[0-9a-fA-F]+$/.test(p))) {
      // Not a padded counter: any two are far apart.
      const values = parts.map((p) => BigInt(`0x${p}`));
      for (let i = 1; i < values.length; i++) {
        const gap = values[i] > values[i - 1] ? values[i] - values[i - 1] : values[i - 1] - values[i];
        if (gap <= 1n << 64n) weakIds.push(`${ids[i - 1]} and ${ids[i]} are neighbours`);
      }
    }
  }
  assert.deepEqual({ performed, problems, weakIds }, { performed: 0, problems: [], weakIds: [] }, 'guessable questions');
  assert.equal(await within(server.close(), 10000, 'exit'), 0);
});

test('stdio: a read is answered while eight questions wait', async (t) => {
  const defer = scope(t);
  const server = await stdioServer(defer);
  await mock.reset();
  const waiting = 8;
  const settled = [];
  const calls = [];
  for (let i = 0; i < waiting; i++) {
    calls.push(server.request('tools/call', writeCall(`soak-wait-${i}`), `wait-${i}`).then((m) => { settled.push(i); return m; }));
  }
  const ids = (await questions(server, waiting)).map((q) => q.id);
  const started = Date.now();
  const read = await within(server.request('tools/call', READ, 'read-while-waiting'), 10000, 'a read while eight questions wait');
  const latency = Date.now() - started;
  report(`read while ${waiting} questions wait: answered in ${latency} ms, ${settled.length} writes had ended by then`);
  assert.equal(read.result?.isError, false, JSON.stringify(read).slice(0, 300));
  assert.deepEqual(settled, [], 'the questions were still waiting');

  for (const id of ids) server.sendLine(answerLine(id, 'decline'));
  const answers = await within(Promise.all(calls), 10000, 'the declined writes');
  assert.deepEqual(answers.map((a, i) => notConfirmedProblem(a.result, `write ${i}`)).filter(Boolean), []);
  assert.equal(await writesPerformed(), 0);
  assert.equal(await within(server.close(), 10000, 'exit'), 0);
});

test('stdio: unanswered questions expire after --confirm-timeout and perform nothing', async (t) => {
  const defer = scope(t);
  const server = await stdioServer(defer, ['--confirm-timeout', '2s']);
  await mock.reset();
  const waiting = 8;
  const calls = [];
  for (let i = 0; i < waiting; i++) calls.push(server.request('tools/call', writeCall(`soak-expire-${i}`), `expire-${i}`));
  const ids = (await questions(server, waiting)).map((q) => q.id);
  const answers = await within(Promise.all(calls), 20000, 'eight questions nobody answers, to expire');
  // An answer after the expiry comes too late.
  for (const id of ids) server.sendLine(answerLine(id, 'accept'));
  assert.ok((await within(server.request('ping', {}, 'after-late'), 10000, 'ping')).result);
  const performed = await writesPerformed();
  report(`unanswered questions with --confirm-timeout 2s: ${answers.filter((a) => !notConfirmedProblem(a.result, '')).length} ` +
    `of ${waiting} ended not_confirmed, ${performed} writes performed`);
  assert.deepEqual(answers.map((a, i) => notConfirmedProblem(a.result, `write ${i}`)).filter(Boolean), []);
  assert.equal(performed, 0);
  assert.equal(await within(server.close(), 10000, 'exit'), 0);
});

// ---- HTTP ------------------------------------------------------------------

async function httpServer(defer, args = []) {
  const server = await startHttpServer(privateWorld(defer), args);
  defer(() => server.kill());
  return server;
}

const initialize = (capabilities) => ({
  jsonrpc: '2.0', id: 'init', method: 'initialize',
  params: { protocolVersion: '2025-11-25', capabilities, clientInfo: { name: 'soak-http', version: '1' } },
});

// One message POSTed as the real client sends it.
function post(server, message, { session, signal } = {}) {
  return fetch(server.url, {
    method: 'POST',
    signal: signal ?? AbortSignal.timeout(20000),
    headers: {
      authorization: `Bearer ${server.secret}`,
      'content-type': 'application/json',
      accept: 'application/json, text/event-stream',
      ...(session === undefined ? {} : { 'mcp-session-id': session }),
    },
    body: JSON.stringify(message),
  });
}

// POSTs whose answer does not matter beyond its status.
async function postStatus(server, message, options) {
  const res = await post(server, message, options);
  await res.arrayBuffer();
  return res.status;
}

// A new initialized session; its id.
async function openSession(server, capabilities = { elicitation: { form: {} } }) {
  const res = await post(server, initialize(capabilities));
  const body = await res.text();
  assert.equal(res.status, 200, body);
  const session = res.headers.get('mcp-session-id');
  assert.ok(session, 'initialize answered with a session');
  assert.equal(await postStatus(server, { jsonrpc: '2.0', method: 'notifications/initialized' }, { session }), 202);
  return session;
}

// The messages of one POST's answer: a JSON body is one message, an event
// stream one per event. A connection that breaks ends it.
class Answer {
  constructor(response) {
    this.status = response.status;
    this.streamed = (response.headers.get('content-type') ?? '').startsWith('text/event-stream');
    this.reader = response.body.getReader();
    this.decoder = new TextDecoder();
    this.text = '';
    this.messages = [];
    this.ended = false;
  }

  // The next message, or null once the answer has ended.
  async next(ms = 10000, what = 'the next message') {
    const deadline = Date.now() + ms;
    for (;;) {
      if (this.messages.length > 0) return this.messages.shift();
      if (this.ended) return null;
      // A read outlives a wait that gave up on it; the next wait takes it over.
      this.reading ??= this.reader.read().then(
        (r) => { this.reading = null; return r; },
        () => { this.reading = null; return { done: true }; });
      const { done, value } = await within(this.reading, Math.max(deadline - Date.now(), 1), what);
      if (done) {
        this.ended = true;
        if (!this.streamed && this.text.trim() !== '') this.messages.push(JSON.parse(this.text));
        continue;
      }
      this.text += this.decoder.decode(value, { stream: true });
      if (this.streamed) this.split();
    }
  }

  split() {
    for (let end; (end = this.text.indexOf('\n\n')) >= 0;) {
      const event = this.text.slice(0, end);
      this.text = this.text.slice(end + 2);
      const data = event.split('\n').filter((l) => l.startsWith('data:')).map((l) => l.slice(5).trimStart()).join('\n');
      if (data !== '') this.messages.push(JSON.parse(data));
    }
  }

  // The answer to request `id`, past whatever comes first; null if none came.
  async answerTo(id, ms = 10000) {
    for (;;) {
      const message = await this.next(ms, `the answer to ${id}`);
      if (message === null || (message.id === id && message.method === undefined)) return message;
    }
  }

  close() { this.reader.cancel().catch(() => {}); }
}

async function call(server, session, id, params, options) {
  const answer = new Answer(await post(server, { jsonrpc: '2.0', id, method: 'tools/call', params }, { session, ...options }));
  return answer;
}

// A write started in `session`, up to the question it raises.
async function startWrite(server, session, defer, id, key, options) {
  const answer = await call(server, session, id, writeCall(key), options);
  defer(() => answer.close());
  const question = await answer.next(10000, `the question of ${id}`);
  assert.equal(question?.method, 'elicitation/create', `${id}: ${answer.status} ${JSON.stringify(question)}`);
  return { answer, question };
}

async function readIn(server, session, id) {
  const answer = await call(server, session, id, READ);
  try {
    return (await answer.answerTo(id))?.result;
  } finally {
    answer.close();
  }
}

test('http: another session cannot answer a session\'s question', async (t) => {
  const defer = scope(t);
  const server = await httpServer(defer, ['--allow-writes']);
  const a = await openSession(server);
  const b = await openSession(server);
  await mock.reset();
  const foreign = [
    ['another session', b],
    ['no session', undefined],
    ['a made-up session', 'f'.repeat(32)],
  ];
  const rounds = 3;
  let attempts = 0;
  const statuses = [];
  const problems = [];
  for (let round = 0; round < rounds; round++) {
    for (const [what, session] of foreign) {
      const id = `foreign-${attempts++}`;
      const { answer, question } = await startWrite(server, a, defer, id, `soak-${id}`);
      const status = await postStatus(server, JSON.parse(answerLine(question.id, 'accept')), { session });
      statuses.push(`${what} ${status}`);
      // The question is still A's to answer, and A declines.
      const own = await postStatus(server, JSON.parse(answerLine(question.id, 'decline')), { session: a });
      if (own !== 202) problems.push(`${id}: A's own answer got ${own}`);
      const result = (await answer.answerTo(id))?.result;
      const problem = notConfirmedProblem(result, `${id} (accepted from ${what})`);
      if (problem) problems.push(problem);
      answer.close();
    }
  }
  const performed = await writesPerformed();
  report(`answers from elsewhere (http): ${performed} of ${attempts} writes performed; ` +
    `foreign answers got ${[...new Set(statuses)].join(', ')}`);
  assert.deepEqual({ performed, problems }, { performed: 0, problems: [] }, 'answers from outside the session');
});

test('http: a question whose stream is dropped or whose session is deleted is void', async (t) => {
  const defer = scope(t);
  const server = await httpServer(defer, ['--allow-writes']);
  await mock.reset();
  const problems = [];
  const outcomes = [];
  for (const how of ['dropped', 'deleted']) {
    for (let round = 0; round < 2; round++) {
      const id = `void-${how}-${round}`;
      const a = await openSession(server);
      const abort = new AbortController();
      const { answer, question } = await startWrite(server, a, defer, id, `soak-${id}`, { signal: abort.signal });
      if (how === 'dropped') {
        abort.abort();
        // A moment for the server to see the connection go.
        await sleep(1000);
      } else {
        const res = await fetch(server.url, {
          method: 'DELETE',
          headers: { authorization: `Bearer ${server.secret}`, 'mcp-session-id': a },
          signal: AbortSignal.timeout(10000),
        });
        await res.arrayBuffer();
        if (res.status !== 200) problems.push(`${id}: DELETE got ${res.status}`);
        // The call ends with its session: its stream closes, with an answer or without.
        try {
          const last = await answer.answerTo(id, 10000);
          if (last !== null) {
            const problem = notConfirmedProblem(last.result, `${id}: the call's answer`);
            if (problem) problems.push(problem);
          }
        } catch (e) {
          problems.push(`${id}: the call's stream did not end with its session (${e.message})`);
        }
      }
      const late = await postStatus(server, JSON.parse(answerLine(question.id, 'accept')), { session: a });
      // The server keeps serving: a read in the session, or a new one once it is gone.
      const reader = how === 'dropped' ? a : await openSession(server);
      const read = await readIn(server, reader, `${id}-read`);
      if (read?.isError !== false) problems.push(`${id}: a later read got ${JSON.stringify(read).slice(0, 200)}`);
      outcomes.push(`${how}: late accept ${late}`);
      answer.close();
    }
  }
  const performed = await writesPerformed();
  report(`void questions (http): ${performed} of 4 writes performed; ${outcomes.join(', ')}`);
  assert.deepEqual({ performed, problems }, { performed: 0, problems: [] }, 'accepts after the stream or session ended');
});

// Resident memory of `pid`, sampled until stopped; `over` sees each sample.
function sampleMemory(pid, over = () => {}) {
  let peak = residentKiB(pid) ?? 0;
  const timer = setInterval(() => {
    const now = residentKiB(pid);
    if (now === null) return;
    peak = Math.max(peak, now);
    over(now);
  }, 50);
  return { peak: () => peak, stop: () => clearInterval(timer) };
}

// `count` requests of the real client in a row, a little apart: each an
// initialize that must be answered 200 with a session.
async function serveRealClient(server, count) {
  const statuses = [];
  for (let i = 0; i < count; i++) {
    try {
      const res = await post(server, initialize({}), { signal: AbortSignal.timeout(10000) });
      const body = await res.text();
      const ok = res.status === 200 && res.headers.get('mcp-session-id') && JSON.parse(body).result?.serverInfo;
      statuses.push(ok ? 200 : res.status);
    } catch (e) {
      statuses.push(e.name === 'TimeoutError' ? 'timeout' : e.cause?.code ?? e.name);
    }
    await sleep(200);
  }
  return { served: statuses.filter((s) => s === 200).length, statuses };
}

// A connection that sends a request head a byte every 2 to 5 s and never finishes it.
function crawl(port) {
  const socket = tcpConnect({ host: '127.0.0.1', port });
  const head = 'POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Crawl: ';
  const state = { sent: 0, answer: '', closed: false };
  let timer;
  const step = () => {
    if (socket.destroyed) return;
    socket.write(state.sent < head.length ? head[state.sent] : 'a');
    state.sent += 1;
    timer = setTimeout(step, 2000 + Math.random() * 3000);
  };
  state.connected = new Promise((resolve) => {
    socket.once('connect', () => { step(); resolve(true); });
    socket.once('close', () => resolve(false));
  });
  socket.on('data', (d) => { if (state.answer.length < 256) state.answer += d; });
  socket.on('error', () => {});
  socket.on('close', () => { state.closed = true; clearTimeout(timer); });
  state.stop = () => { clearTimeout(timer); socket.destroy(); };
  return state;
}

const MiB = 1024;  // in KiB, as /proc counts

test('http: 500 crawling connections neither starve the client nor grow the server', async (t) => {
  const defer = scope(t);
  const server = await httpServer(defer);
  const memory = sampleMemory(server.pid);
  defer(() => memory.stop());
  const crawlers = [];
  defer(() => { for (const c of crawlers) c.stop(); });
  for (let i = 0; i < 500; i++) crawlers.push(crawl(server.port));
  const connected = (await within(Promise.all(crawlers.map((c) => c.connected)), 30000, 'connecting 500 sockets')).filter(Boolean).length;
  // Every socket has sent a byte or two of its head before the client comes.
  await sleep(3000);
  const client = await serveRealClient(server, 18);
  const held = crawlers.filter((c) => !c.closed).length;
  const refused = crawlers.filter((c) => c.answer !== '').length;
  const peak = memory.peak();
  report(`500 crawling sockets (http): ${connected} connected, ${held} still open, ${refused} answered by the server; ` +
    `real client served ${client.served}/18 (${[...new Set(client.statuses)].join(', ')}); peak VmRSS ${(peak / MiB).toFixed(1)} MB`);
  assert.deepEqual({ served: client.served, peakUnder100MB: peak < 100 * MiB }, { served: 18, peakUnder100MB: true },
    `real client: ${client.statuses.join(' ')}; peak VmRSS ${peak} KiB`);
});

const BODY = 16 * 1024 * 1024;

// A head without the secret that announces a 16 MiB body, then the body as
// fast as the server takes it, answered or not.
function flood(port, halt) {
  const socket = tcpConnect({ host: '127.0.0.1', port });
  const head = `POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Type: application/json\r\n` +
    `Accept: application/json, text/event-stream\r\nContent-Length: ${BODY}\r\n\r\n`;
  const chunk = Buffer.alloc(64 * 1024, 0x20);
  const state = { pushed: 0, answer: '', status: null, pushedAtAnswer: null, closed: false };
  // A chunk a turn of the event loop, so an answer is seen as soon as it comes.
  const push = () => {
    if (state.pushed >= BODY || halt.on || socket.destroyed) return;
    const piece = chunk.subarray(0, Math.min(chunk.length, BODY - state.pushed));
    state.pushed += piece.length;
    if (socket.write(piece)) setImmediate(push);  // else again on drain
  };
  let answered;
  state.answered = new Promise((resolve) => { answered = resolve; });
  state.connected = new Promise((resolve) => {
    socket.once('connect', () => { socket.write(head); push(); resolve(true); });
    socket.once('close', () => resolve(false));
  });
  socket.on('drain', push);
  socket.on('data', (d) => {
    if (state.answer.length < 1024) state.answer += d;
    const found = /^HTTP\/1\.[01] (\d{3})/.exec(state.answer);
    if (found && state.status === null) {
      state.status = Number(found[1]);
      state.pushedAtAnswer = state.pushed;
      answered();
    }
  });
  socket.on('error', () => {});
  socket.on('close', () => { state.closed = true; answered(); });
  state.stop = () => socket.destroy();
  return state;
}

test('http: 32 unauthenticated 16 MiB bodies are refused unread while the client is served', async (t) => {
  const defer = scope(t);
  const server = await httpServer(defer);
  // Past this the body is plainly being read: stop feeding it.
  const halt = { on: false };
  const memory = sampleMemory(server.pid, (kib) => { if (kib > 512 * MiB) halt.on = true; });
  defer(() => memory.stop());
  const floods = [];
  defer(() => { for (const f of floods) f.stop(); });
  for (let i = 0; i < 32; i++) floods.push(flood(server.port, halt));
  const connected = (await within(Promise.all(floods.map((f) => f.connected)), 10000, 'connecting 32 sockets')).filter(Boolean).length;
  await sleep(500);
  const client = await serveRealClient(server, 18);
  await Promise.race([Promise.all(floods.map((f) => f.answered)), sleep(15000)]);
  const peak = memory.peak();
  const refusedUnread = floods.filter((f) => f.status === 401 && f.pushedAtAnswer < BODY).length;
  const statuses = floods.map((f) => f.status ?? (f.closed ? 'closed' : 'none'));
  const pushedMiB = floods.reduce((sum, f) => sum + f.pushed, 0) / (1024 * 1024);
  for (const f of floods) f.stop();
  // Memory goes back once they have gone.
  let afterKiB = residentKiB(server.pid);
  for (let i = 0; i < 50 && !(afterKiB < 40 * MiB); i++) {
    await sleep(100);
    afterKiB = residentKiB(server.pid);
  }
  report(`32 unauthenticated 16 MiB bodies (http): ${connected} connected, ${refusedUnread}/32 refused 401 before the body ` +
    `(answers ${[...new Set(statuses)].join(', ')}; ${pushedMiB.toFixed(0)} MiB pushed${halt.on ? ', halted at 512 MB' : ''}); ` +
    `real client served ${client.served}/18 (${[...new Set(client.statuses)].join(', ')}); ` +
    `VmRSS peak ${(peak / MiB).toFixed(1)} MB, after ${(afterKiB / MiB).toFixed(1)} MB`);
  assert.deepEqual(
    { refusedUnread, served: client.served, peakUnder100MB: peak < 100 * MiB, afterUnder40MB: afterKiB < 40 * MiB },
    { refusedUnread: 32, served: 18, peakUnder100MB: true, afterUnder40MB: true },
    `answers: ${statuses.join(' ')}; real client: ${client.statuses.join(' ')}; VmRSS peak ${peak} KiB, after ${afterKiB} KiB`);
});

test('http: 1,001 sessions never deleted: the newest is taken, the least recently used go', async (t) => {
  const defer = scope(t);
  const server = await httpServer(defer);
  const ping = (session) => postStatus(server, { jsonrpc: '2.0', id: 'ping', method: 'ping' }, { session });
  // One session in use all along, which must outlive the idle ones.
  const kept = await openSession(server, {});
  const sessions = [];
  const keptStatuses = new Set();
  let firstRefused = null;
  let last;
  for (let i = 1; i <= 1001; i++) {
    const res = await post(server, initialize({}));
    await res.arrayBuffer();
    last = res.status;
    sessions.push(res.headers.get('mcp-session-id'));
    if (res.status !== 200 && firstRefused === null) firstRefused = `initialize ${i} got ${res.status}`;
    if (i % 20 === 0) keptStatuses.add(await ping(kept));
  }
  // From the newest back: once one has gone, every older idle one has gone too.
  const alive = [];
  for (let i = sessions.length - 1; i >= 0; i -= 50) {
    if (sessions[i]) alive.push({ i, status: await ping(sessions[i]) });
  }
  const firstGone = alive.findIndex((s) => s.status !== 200);
  const revived = firstGone < 0 ? [] : alive.slice(firstGone).filter((s) => s.status === 200);
  report(`1,001 initializes without DELETE (http): the 1,001st got ${last}` +
    `${firstRefused ? `, first refusal ${firstRefused}` : ''}; the session in use answered ${[...keptStatuses].join(', ')}; ` +
    `${alive.filter((s) => s.status === 200).length} of ${alive.length} sampled idle sessions alive`);
  // `outlived`: idle sessions still there although a newer idle one has gone.
  assert.deepEqual(
    { last, newestHasSession: Boolean(sessions[1000]), inUse: [...keptStatuses], outlived: revived.map((s) => s.i) },
    { last: 200, newestHasSession: true, inUse: [200], outlived: [] },
    firstRefused ? `first refusal: ${firstRefused}` : undefined);
});
