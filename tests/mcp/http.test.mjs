// tarn mcp --http: the Streamable HTTP transport, the guard in front of it
// (loopback Host and Origin, the secret printed at start), and the official
// conformance suite run against it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { ElicitRequestSchema } from '@modelcontextprotocol/sdk/types.js';
import { TARN, Mock, privateEnv } from './support.mjs';

let mock;
let token;
const cleanups = [];

// A `tarn mcp --http` of its own; resolves once it has printed where it listens.
async function startServer(args = []) {
  const world = privateEnv(mock, token);
  cleanups.push(world.cleanup);
  const child = spawn(TARN, ['mcp', '--http', ...args], { env: world.env, stdio: ['ignore', 'pipe', 'pipe'] });
  // A test that fails half-way leaves no server behind.
  cleanups.push(() => child.kill('SIGKILL'));
  let stderr = '';
  let stdout = '';
  child.stdout.on('data', (d) => { stdout += d; });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? signal)));
  const line = await new Promise((resolve, reject) => {
    child.stderr.on('data', (d) => {
      stderr += d;
      if (stderr.includes('\n')) resolve(stderr.split('\n')[0]);
    });
    exited.then((code) => reject(new Error(`tarn mcp --http exited with ${code}: ${stderr}`)));
  });
  const found = line.match(/^tarn mcp: serving (http:\/\/127\.0\.0\.1:(\d+)\/mcp); send "Authorization: Bearer ([0-9a-f]{64})" with each request, or use the address (\S+)$/);
  assert.ok(found, line);
  const [, url, port, secret, address] = found;
  assert.equal(address, `${url}/${secret}`);
  return {
    url, port: Number(port), secret, address,
    stderr: () => stderr,
    stdout: () => stdout,
    async stop() { child.kill('SIGINT'); return exited; },
  };
}

// One request with exactly these headers (fetch would not send a foreign Host).
function raw(server, { method = 'POST', path = '/mcp', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const text = body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body);
    const sent = text === undefined ? headers : { ...headers, 'content-length': Buffer.byteLength(text) };
    const req = httpRequest({ host: '127.0.0.1', port: server.port, method, path, headers: sent }, (res) => {
      let answer = '';
      res.on('data', (d) => { answer += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: answer }));
    });
    req.on('error', reject);
    req.end(text);
  });
}

const INITIALIZE = {
  jsonrpc: '2.0', id: 1, method: 'initialize',
  params: { protocolVersion: '2025-11-25', capabilities: {}, clientInfo: { name: 'raw', version: '1' } },
};
const JSON_HEADERS = { 'content-type': 'application/json', accept: 'application/json, text/event-stream' };

async function connect(server, { elicit } = {}) {
  const transport = new StreamableHTTPClientTransport(new URL(server.url), {
    requestInit: { headers: { authorization: `Bearer ${server.secret}` } },
  });
  const client = new Client({ name: 'tarn-http-e2e', version: '1.0.0' }, elicit ? { capabilities: { elicitation: { form: {} } } } : {});
  if (elicit) client.setRequestHandler(ElicitRequestSchema, (request) => elicit(request));
  await client.connect(transport);
  return { client, transport };
}

before(async () => {
  mock = await Mock.start();
  token = (await mock.newSession()).access_token;
});

after(() => {
  mock.stop();
  for (const cleanup of cleanups) cleanup();
});

test('the secret is printed once, and nothing reaches the server without it', async () => {
  const server = await startServer();
  const host = `127.0.0.1:${server.port}`;
  const cases = [
    ['no secret', { headers: { ...JSON_HEADERS, host } }, 401],
    ['a wrong secret', { headers: { ...JSON_HEADERS, host, authorization: 'Bearer 00' } }, 401],
    ['the secret of another scheme', { headers: { ...JSON_HEADERS, host, authorization: `Basic ${server.secret}` } }, 401],
    ['a wrong address', { path: '/mcp/00', headers: { ...JSON_HEADERS, host } }, 401],
    ['another path', { path: '/', headers: { ...JSON_HEADERS, host, authorization: `Bearer ${server.secret}` } }, 404],
    ['the secret in a header', { headers: { ...JSON_HEADERS, host, authorization: `Bearer ${server.secret}` } }, 200],
    ['the secret in the address', { path: `/mcp/${server.secret}`, headers: { ...JSON_HEADERS, host } }, 200],
  ];
  for (const [what, options, status] of cases) {
    const answer = await raw(server, { ...options, body: INITIALIZE });
    assert.equal(answer.status, status, `${what}: ${answer.body}`);
    if (status === 401) assert.equal(answer.headers['www-authenticate'], 'Bearer', what);
    if (status === 200) assert.equal(JSON.parse(answer.body).result.serverInfo.name, 'tarn', what);
  }
  assert.equal(server.stderr().split('\n').filter((l) => l.includes(server.secret)).length, 1);
  assert.equal(server.stdout(), '', 'standard output stays empty');
  assert.equal(await server.stop(), 0);
});

test('foreign Host and Origin headers are refused (DNS rebinding)', async () => {
  const server = await startServer();
  const auth = { ...JSON_HEADERS, authorization: `Bearer ${server.secret}` };
  const cases = [
    ['a rebound name', { ...auth, host: `evil.example.com:${server.port}` }, 403],
    ['a rebound name with its origin', { ...auth, host: 'evil.example.com', origin: 'http://evil.example.com' }, 403],
    ['a loopback host from a foreign page', { ...auth, host: `127.0.0.1:${server.port}`, origin: 'https://evil.example.com' }, 403],
    ['an opaque origin', { ...auth, host: `localhost:${server.port}`, origin: 'null' }, 403],
    ['localhost', { ...auth, host: `localhost:${server.port}` }, 200],
    ['a loopback page', { ...auth, host: `[::1]:${server.port}`, origin: 'http://localhost:6274' }, 200],
  ];
  for (const [what, headers, status] of cases) {
    const answer = await raw(server, { headers, body: INITIALIZE });
    assert.equal(answer.status, status, `${what}: ${answer.body}`);
  }
  await server.stop();
});

test('the protocol over HTTP: sessions, answers, refusals', async () => {
  const server = await startServer();
  const { client, transport } = await connect(server);
  assert.equal(client.getServerVersion().name, 'tarn');
  assert.ok(transport.sessionId, 'initialize answered with a session');
  const { tools } = await client.listTools();
  assert.ok(tools.some((t) => t.name === 'catalog_call'));
  const status = await client.callTool({ name: 'data_status', arguments: { project: 'my-game' } });
  assert.equal(status.isError, false, status.content[0].text);
  const failed = await client.callTool({ name: 'catalog_call', arguments: { operation: 'no.such.thing' } });
  assert.equal(failed.structuredContent.code, 'not_found');

  const host = `127.0.0.1:${server.port}`;
  const headers = { ...JSON_HEADERS, host, authorization: `Bearer ${server.secret}` };
  const ping = { jsonrpc: '2.0', id: 9, method: 'ping' };
  const cases = [
    ['no session', { headers, body: ping }, 400],
    ['an unknown session', { headers: { ...headers, 'mcp-session-id': 'nope' }, body: ping }, 404],
    ['the session', { headers: { ...headers, 'mcp-session-id': transport.sessionId }, body: ping }, 200],
    ['a notification', { headers: { ...headers, 'mcp-session-id': transport.sessionId }, body: { jsonrpc: '2.0', method: 'notifications/initialized' } }, 202],
    ['not JSON', { headers: { ...headers, 'mcp-session-id': transport.sessionId }, body: '{' }, 400],
    ['another media type', { headers: { ...headers, 'content-type': 'text/plain' }, body: ping }, 415],
    ['an answer it cannot take', { headers: { ...headers, accept: 'text/html' }, body: ping }, 406],
    ['an unknown revision', { headers: { ...headers, 'mcp-protocol-version': '1999-01-01', 'mcp-session-id': transport.sessionId }, body: ping }, 400],
    ['GET: no stream of its own', { method: 'GET', headers: { host, authorization: headers.authorization } }, 405],
  ];
  for (const [what, options, expected] of cases) {
    const answer = await raw(server, options);
    assert.equal(answer.status, expected, `${what}: ${answer.body}`);
  }
  // The stateless revision needs no session.
  const stateless = await raw(server, {
    headers,
    body: {
      jsonrpc: '2.0', id: 3, method: 'tools/list',
      params: { _meta: { 'io.modelcontextprotocol/protocolVersion': '2026-07-28', 'io.modelcontextprotocol/clientCapabilities': {} } },
    },
  });
  assert.equal(JSON.parse(stateless.body).result.resultType, 'complete');

  // Ending the session ends it.
  await transport.terminateSession();
  const after = await raw(server, { headers: { ...headers, 'mcp-session-id': transport.sessionId ?? 'x' }, body: ping });
  assert.equal(after.status, 404);
  await client.close();
  await server.stop();
});

test('a write over HTTP waits for the person on the call\'s event stream', async () => {
  const server = await startServer(['--allow-writes']);
  for (const action of ['decline', 'accept']) {
    await mock.reset();
    let asked;
    const { client } = await connect(server, { elicit: (request) => { asked = request.params; return { action }; } });
    const result = await client.callTool({
      name: 'catalog_call',
      arguments: { operation: 'publishing.publications.create', project: 'my-game', body: { platform: 'x', internal_title: 'Launch' }, idempotency_key: `http-${action}` },
    });
    const posts = (await mock.requests()).filter((r) => r.method === 'POST' && r.path === '/api/publishing/publications');
    assert.match(asked.message, /internal_title/);
    if (action === 'accept') {
      assert.equal(result.isError, false, result.content[0].text);
      assert.equal(posts.length, 1);
    } else {
      assert.equal(result.structuredContent.code, 'not_confirmed');
      assert.equal(posts.length, 0);
    }
    await client.close();
  }
  await server.stop();
});

// The suite's server scenarios, run against this server: the generic ones
// must pass; those built around the suite's own fixture tools, resources
// and prompts are listed in conformance-baseline.yml with the reason, and
// fail the run should one of them start passing.
test('the official conformance suite', async () => {
  const server = await startServer();
  const results = mkdtempSync(join(tmpdir(), 'tarn-conformance-'));
  cleanups.push(() => rmSync(results, { recursive: true, force: true }));
  const suite = spawn(process.execPath, [
    'node_modules/@modelcontextprotocol/conformance/dist/index.js', 'server',
    '--url', server.address, '--expected-failures', 'conformance-baseline.yml', '--output-dir', results,
  ], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  suite.stdout.on('data', (d) => { output += d; });
  suite.stderr.on('data', (d) => { output += d; });
  const code = await new Promise((resolve) => suite.once('exit', resolve));
  assert.equal(code, 0, output);
  // The generic scenarios ran, each with no failed check.
  const ran = readdirSync(results);
  for (const scenario of ['server-initialize', 'ping', 'logging-set-level', 'tools-list', 'resources-list',
    'prompts-list', 'dns-rebinding-protection', 'server-sse-multiple-streams']) {
    const dir = ran.find((d) => d.startsWith(`server-${scenario}-`) || d.startsWith(`${scenario}-`));
    assert.ok(dir, `${scenario} ran: ${ran.join(', ')}`);
    const checks = JSON.parse(readFileSync(join(results, dir, 'checks.json'), 'utf8'));
    const failures = checks.filter((c) => c.status === 'FAILURE');
    assert.deepEqual(failures, [], scenario);
  }
  await server.stop();
});
