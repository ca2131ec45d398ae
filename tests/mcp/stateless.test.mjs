// The 2026-07-28 revision (stateless: version and client capabilities in
// each request's _meta, server/discover instead of a handshake), and
// malformed traffic, sent as raw JSON-RPC lines.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Mock, RawServer, privateEnv, STATELESS_META } from './support.mjs';

let mock;
let world;

before(async () => {
  mock = await Mock.start();
  world = privateEnv(mock, (await mock.newSession()).access_token);
});

after(() => {
  mock.stop();
  world.cleanup();
});

test('discover, list and call without a handshake', async () => {
  const server = new RawServer([], world.env);
  const discover = await server.request('server/discover', { _meta: STATELESS_META });
  assert.equal(discover.result.resultType, 'complete');
  assert.ok(discover.result.supportedVersions.includes('2026-07-28'));
  assert.ok(discover.result.capabilities.tools);
  assert.equal(typeof discover.result.ttlMs, 'number');
  assert.ok(['public', 'private'].includes(discover.result.cacheScope));
  assert.equal(discover.result._meta['io.modelcontextprotocol/serverInfo'].name, 'tarn');
  assert.match(discover.result.instructions, /context/);

  const tools = await server.request('tools/list', { _meta: STATELESS_META });
  assert.equal(tools.result.resultType, 'complete');
  assert.ok(tools.result.tools.some((t) => t.name === 'catalog_call'));
  const resources = await server.request('resources/list', { _meta: STATELESS_META });
  assert.ok(resources.result.resources.some((r) => r.uri === 'tarn://agent/instructions'));
  const prompts = await server.request('prompts/list', { _meta: STATELESS_META });
  assert.equal(prompts.result.prompts.length, 8);
  const prompt = await server.request('prompts/get', { _meta: STATELESS_META, name: 'quill', arguments: { brief: 'teaser' } });
  assert.equal(prompt.result.messages[0].role, 'user');
  const read = await server.request('resources/read', { _meta: STATELESS_META, uri: 'tarn://workflows/start' });
  assert.equal(JSON.parse(read.result.contents[0].text).workflow.id, 'start');
  assert.equal(read.result.ttlMs, 0);
  assert.equal(read.result.cacheScope, 'private');
  const missing = await server.request('resources/read', { _meta: STATELESS_META, uri: 'tarn://nothing' });
  assert.equal(missing.error.code, -32602);

  const call = await server.request('tools/call', {
    _meta: { ...STATELESS_META, progressToken: 'tok-1' },
    name: 'data_status',
    arguments: { project: 'my-game' },
  });
  assert.equal(call.result.resultType, 'complete');
  assert.equal(call.result.isError, false, JSON.stringify(call.result.content));
  assert.ok(call.result.structuredContent);
  const progress = server.notifications.filter((n) => n.method === 'notifications/progress');
  assert.ok(progress.length >= 2);
  assert.ok(progress.every((n) => n.params.progressToken === 'tok-1'));
  assert.equal(await server.close(), 0);
});

test('version and capability errors', async () => {
  const server = new RawServer([], world.env);
  const unsupported = await server.request('tools/list', {
    _meta: { ...STATELESS_META, 'io.modelcontextprotocol/protocolVersion': '2099-01-01' },
  });
  assert.equal(unsupported.error.code, -32022);
  assert.deepEqual(unsupported.error.data.requested, '2099-01-01');
  assert.ok(unsupported.error.data.supported.includes('2026-07-28'));

  const { 'io.modelcontextprotocol/clientCapabilities': _, ...noCapabilities } = STATELESS_META;
  const missing = await server.request('tools/list', { _meta: noCapabilities });
  assert.equal(missing.error.code, -32602);

  const noVersion = await server.request('tools/list', {});
  assert.equal(noVersion.error.code, -32600, 'no handshake and no version');
  assert.equal(await server.close(), 0);
});

test('malformed traffic gets JSON-RPC errors and the server reads on', async () => {
  const server = new RawServer([], world.env);
  server.sendLine('{"jsonrpc":"2.0","id":1,');
  const parseError = await server.unsolicited();
  assert.equal(parseError.error.code, -32700);
  assert.equal(parseError.id, null);
  server.sendLine('[{"jsonrpc":"2.0","id":9,"method":"ping"}]');
  assert.equal((await server.unsolicited()).error.code, -32600);

  const unknown = await server.request('no/such/method', { _meta: STATELESS_META });
  assert.equal(unknown.error.code, -32601);
  const badVersion = await new Promise((resolve) => {
    server.pending.set(77, resolve);
    server.sendLine('{"jsonrpc":"1.0","id":77,"method":"ping"}');
  });
  assert.equal(badVersion.error.code, -32600);
  const unknownTool = await server.request('tools/call', { _meta: STATELESS_META, name: 'rm_rf', arguments: {} });
  assert.equal(unknownTool.error.code, -32602);
  const badArguments = await server.request('tools/call', { _meta: STATELESS_META, name: 'timeline', arguments: { days: -1.5 } });
  assert.equal(badArguments.result.isError, true);
  const ping = await server.request('ping', { _meta: STATELESS_META });
  assert.equal(ping.result.resultType, 'complete');
  assert.equal(await server.close(), 0, 'the server ends cleanly when its input closes');
  assert.equal(server.stderr, '');
});

test('a cancellation stops the running call, which then holds nothing up', async () => {
  await mock.reset();
  await mock.script({ method: 'GET', path: '/api/reviews', status: 200, body: { reviews: [] }, delay_ms: 20000, times: 1 });
  const server = new RawServer([], world.env);
  const started = Date.now();
  let answered = false;
  server.request('tools/call', { _meta: STATELESS_META, name: 'catalog_call', arguments: { operation: 'reviews.list', project: 'my-game' } }, 5)
    .then(() => { answered = true; });
  await new Promise((r) => setTimeout(r, 500));  // the call is now waiting on the slow answer
  server.sendLine(JSON.stringify({ jsonrpc: '2.0', method: 'notifications/cancelled', params: { requestId: 5, reason: 'test' } }));
  assert.equal(await server.close(), 0);
  assert.ok(Date.now() - started < 5000, 'the server ended without waiting out the slow answer');
  assert.equal(answered, false, 'a cancelled request gets no answer');
});

test('bad server flags fail with the error envelope before serving', async () => {
  const server = new RawServer(['--toolsets', 'nonsense'], world.env);
  assert.equal(await server.close(), 1);
  assert.match(server.stderr, /"code":"command_failed".*unknown toolset/);
});

test('calls go through the proxy that the environment names', async () => {
  await mock.reset();
  // The mock stands in for the proxy of an https service; it notes the
  // tunnel asked of it and refuses it.
  const env = { ...world.env, TARN_API_URL: 'https://api.tarn.example', HTTPS_PROXY: mock.url };
  const server = new RawServer([], env);
  const call = await server.request('tools/call', { _meta: STATELESS_META, name: 'data_status', arguments: { project: 'my-game' } });
  assert.equal(call.result.isError, true);
  const tunnels = (await mock.requests()).filter((r) => r.method === 'CONNECT');
  assert.deepEqual(tunnels.map((r) => r.path), ['api.tarn.example:443']);
  assert.equal(await server.close(), 0);
});
