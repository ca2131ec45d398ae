// tarn mcp driven by the official TypeScript SDK client (revision
// 2025-11-25 and its handshake) against tarn-mock.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { ElicitRequestSchema } from '@modelcontextprotocol/sdk/types.js';
import { TARN, Mock, privateEnv, decodePng } from './support.mjs';

let mock;
let token;
const cleanups = [];

// `elicit`: how the client's user answers a question (a function of the
// request returning an ElicitResult); without it the client cannot ask.
async function connect(args = [], { signedIn = true, elicit } = {}) {
  const world = privateEnv(mock, signedIn ? token : undefined);
  cleanups.push(world.cleanup);
  const transport = new StdioClientTransport({ command: TARN, args: ['mcp', ...args], env: world.env, stderr: 'pipe' });
  const client = new Client({ name: 'tarn-e2e', version: '1.0.0' }, elicit ? { capabilities: { elicitation: { form: {} } } } : {});
  if (elicit) client.setRequestHandler(ElicitRequestSchema, (request) => elicit(request));
  await client.connect(transport);
  return client;
}

// A failure is its fields as structured content and one line of text
// that begins with its code.
function errorCode(result) {
  assert.equal(result.isError, true, JSON.stringify(result));
  const { code, message, retryable, http_status: status } = result.structuredContent;
  assert.equal(typeof message, 'string');
  assert.equal(typeof retryable, 'boolean');
  assert.ok(status === null || Number.isInteger(status), JSON.stringify(result.structuredContent));
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].text, `${code}: ${message.replace(/[\r\n]/g, ' ')}`);
  return code;
}

before(async () => {
  mock = await Mock.start();
  token = (await mock.newSession()).access_token;
});

after(() => {
  mock.stop();
  for (const cleanup of cleanups) cleanup();
});

test('handshake, instructions and the default tool listing', async () => {
  const client = await connect();
  assert.equal(client.getServerVersion().name, 'tarn');
  assert.match(client.getInstructions(), /catalog_search/);
  assert.match(client.getInstructions(), /read-only/);
  const { tools } = await client.listTools();
  const names = tools.map((t) => t.name);
  for (const name of ['context', 'projects_list', 'wishlists_summary', 'wishlists_history', 'wishlists_geography',
    'steam_traffic', 'socials_recent', 'radar_mentions', 'timeline', 'data_status', 'reddit_summary',
    'achievements', 'charts_list', 'chart', 'job', 'catalog_search', 'catalog_describe', 'catalog_call']) {
    assert.ok(names.includes(name), `missing tool ${name}`);
  }
  assert.ok(JSON.stringify({ tools }).length < 16 * 1024, 'the default listing fits in 16 KB');
  // Icons a client may show: the server's, and the chart tool's (one for
  // every tool would not fit the listing's budget).
  const [icon] = client.getServerVersion().icons;
  assert.match(icon.src, /^data:image\/svg\+xml;base64,/);
  assert.equal(icon.mimeType, 'image/svg+xml');
  assert.deepEqual(tools.find((t) => t.name === 'chart').icons[0].sizes, ['any']);
  // A client that does not render MCP Apps is told of no view.
  assert.deepEqual(tools.filter((t) => t._meta !== undefined).map((t) => t.name), []);
  const call = tools.find((t) => t.name === 'catalog_call');
  assert.equal(call.annotations.readOnlyHint, true, 'a read-only server calls only reads');
  assert.equal(tools.find((t) => t.name === 'wishlists_history').annotations.readOnlyHint, true);
  // The tools of the built-in commands come from their declarations: every
  // option the command line takes for the service, with its range, choices
  // and default, and an output schema of the structured result.
  const history = tools.find((t) => t.name === 'wishlists_history').inputSchema.properties;
  assert.deepEqual(history.days, { type: 'integer', description: 'Trailing inclusive days', minimum: 1, maximum: 180, default: 7 });
  assert.deepEqual(history.group_by.enum, ['source', 'campaign', 'medium', 'content', 'term', 'device', 'none']);
  const chart = tools.find((t) => t.name === 'chart').inputSchema;
  assert.deepEqual(chart.required, ['id']);
  assert.deepEqual(chart.properties.setting, { type: 'array', description: 'Chart setting name=value (repeatable)', items: { type: 'string' } });
  assert.equal(chart.properties.output, undefined, 'no tool writes a file');
  for (const tool of tools) {
    assert.equal(tool.outputSchema?.type, 'object', `${tool.name} has an output schema`);
  }
  await client.close();
});

test('resources and prompts', async () => {
  const client = await connect();
  const { resources } = await client.listResources();
  const uris = resources.map((r) => r.uri);
  assert.ok(uris.includes('tarn://agent/instructions'));
  assert.ok(uris.includes('tarn://context'));
  assert.equal(uris.filter((u) => u.startsWith('tarn://workflows/')).length, 8);

  const instructions = await client.readResource({ uri: 'tarn://agent/instructions' });
  assert.match(instructions.contents[0].text, /^---\nname: tarn/);
  const workflow = await client.readResource({ uri: 'tarn://workflows/publishing' });
  assert.equal(JSON.parse(workflow.contents[0].text).workflow.steps.length, 7);
  const context = await client.readResource({ uri: 'tarn://context/my-game' });
  assert.ok(JSON.parse(context.contents[0].text));
  const { resourceTemplates } = await client.listResourceTemplates();
  assert.equal(resourceTemplates[0].uriTemplate, 'tarn://context/{project}');

  const { prompts } = await client.listPrompts();
  assert.deepEqual(prompts.map((p) => p.name),
    ['start', 'analytics', 'visuals', 'publishing', 'timeline', 'dashboard', 'quill', 'connections']);
  const prompt = await client.getPrompt({ name: 'analytics', arguments: { project: 'my-game', question: 'Why?' } });
  assert.match(prompt.messages[0].content.text, /question: Why\?/);
  // The recipe names tools and arguments, not command lines.
  assert.match(prompt.messages[0].content.text, /wishlists_summary/);
  assert.match(prompt.messages[0].content.text, /catalog_call \(operation catalog\.resolve\)/);
  assert.doesNotMatch(prompt.messages[0].content.text, /--period|tarn /);
  assert.doesNotMatch(instructions.contents[0].text, /--[a-z]|tarn context/);
  await assert.rejects(client.getPrompt({ name: 'no-such-workflow' }));
  await client.close();
});

test('every read tool answers with the command document', async () => {
  const client = await connect();
  const project = { project: 'my-game' };
  const calls = [
    ['context', project],
    ['projects_list', {}],
    ['wishlists_summary', { ...project, period: 'last-complete-week', compare: 'previous' }],
    ['wishlists_history', { ...project, days: 7 }],
    ['wishlists_history', { ...project, days: 7, group_by: 'device' }],
    ['wishlists_geography', { ...project, days: 7 }],
    ['steam_traffic', { ...project, days: 7 }],
    ['socials_recent', { ...project, days: 7, limit: 5 }],
    ['radar_mentions', { ...project, days: 7 }],
    ['timeline', { ...project, days: 7 }],
    ['data_status', project],
    ['reddit_summary', project],
    ['achievements', project],
    ['charts_list', {}],
  ];
  for (const [name, args] of calls) {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.isError, false, `${name}: ${result.content[0].text}`);
    assert.equal(typeof result.structuredContent, 'object', name);
    assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent, name);
  }
  const bad = await client.callTool({ name: 'wishlists_history', arguments: { days: 'seven' } });
  assert.equal(errorCode(bad), 'invalid_input');
  // The option reaches the service as the command line sends it.
  await mock.reset();
  await client.callTool({ name: 'wishlists_history', arguments: { ...project, days: 7, group_by: 'medium' } });
  const sent = (await mock.requests()).filter((r) => r.path.startsWith('/api/wishlists'));
  assert.match(JSON.stringify(sent[0].query), /medium/);
  await client.close();
});

test('a project the service does not know fails alike in every tool', async () => {
  const client = await connect();
  const message = 'Project "nope-game" is not accessible in this organization';
  const expected = {
    code: 'project_not_found', message, retryable: false, http_status: 404,
    details: { error: { code: 'project_not_found', message } },
  };
  const calls = [
    ['wishlists_history', { project: 'nope-game', days: 7 }],
    ['context', { project: 'nope-game' }],
    ['chart', { id: 'reviews_daily', project: 'nope-game', from: '2026-03-01', to: '2026-03-07' }],
    ['catalog_call', { operation: 'integrations.summary.get', project: 'nope-game' }],
  ];
  for (const [name, args] of calls) {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(errorCode(result), 'project_not_found', name);
    assert.deepEqual(result.structuredContent, expected, name);
  }
  await client.close();
});

test('chart returns a PNG the agent can see and the chart document', async () => {
  const client = await connect();
  await mock.reset();
  const progress = [];
  const result = await client.callTool(
    { name: 'chart', arguments: { id: 'reviews_daily', project: 'my-game', from: '2026-03-01', to: '2026-03-07' } },
    undefined, { onprogress: (p) => progress.push(p) });
  assert.equal(result.isError, false, JSON.stringify(result.content.at(-1)));
  const image = result.content.find((c) => c.type === 'image');
  assert.equal(image.mimeType, 'image/png');
  const header = decodePng(Buffer.from(image.data, 'base64'));
  assert.ok(header.width > 100 && header.height > 100);
  assert.equal(result.structuredContent.contract, 'tarn.charts.v1');
  assert.equal(result.structuredContent.chart.id, 'reviews_daily');
  // The model's values, without the service's payload they were made from.
  assert.equal(result.structuredContent.model.labels.length, 7);
  assert.equal(result.structuredContent.source, undefined);
  assert.ok(progress.some((p) => /rendering PNG/.test(p.message)), JSON.stringify(progress));
  // The image and the document come from one fetch of the chart's data.
  const fetched = (await mock.requests()).filter((r) => r.path.startsWith('/api/') && !r.path.startsWith('/api/cli/'));
  assert.equal(fetched.length, 1, JSON.stringify(fetched.map((r) => r.path)));
  await client.close();
});

test('catalog search, describe, call and dry run', async () => {
  const client = await connect();
  const search = await client.callTool({ name: 'catalog_search', arguments: { words: 'publications', effect: 'write' } });
  const ids = search.structuredContent.operations.map((o) => o.id);
  assert.ok(ids.includes('publishing.publications.create'), ids.join());
  const prefixed = await client.callTool({ name: 'catalog_search', arguments: { prefix: 'reviews', limit: 1 } });
  assert.equal(prefixed.structuredContent.operations.length, 1);
  assert.ok(prefixed.structuredContent.operations[0].id.startsWith('reviews.'));

  const described = await client.callTool({ name: 'catalog_describe', arguments: { operation: 'publishing publications create' } });
  assert.equal(described.structuredContent.operation.id, 'publishing.publications.create');
  assert.equal(described.structuredContent.operation.input_schema.type, 'object');
  assert.equal(described.structuredContent.annotations.readOnlyHint, false);
  assert.equal(described.structuredContent.callable, false);
  assert.match(described.structuredContent.refusal, /--allow-writes/);

  const list = await client.callTool({ name: 'catalog_call', arguments: { operation: 'reviews.list', project: 'my-game' } });
  assert.equal(list.isError, false, list.content[0].text);

  await mock.reset();
  const dry = await client.callTool({
    name: 'catalog_call',
    arguments: { operation: 'publishing.publications.create', project: 'my-game', body: { platform: 'x', internal_title: 'Launch' }, dry_run: true },
  });
  assert.equal(dry.isError, false, dry.content[0].text);
  assert.match(dry.content[0].text, /internal_title/);
  const posts = (await mock.requests()).filter((r) => r.method === 'POST');
  assert.equal(posts.length, 0, 'a dry run sends nothing');

  const unknown = await client.callTool({ name: 'catalog_call', arguments: { operation: 'no.such.thing' } });
  assert.equal(errorCode(unknown), 'not_found');
  await client.close();
});

test('a write the person declines is not performed; one they accept is', async () => {
  const body = { platform: 'x', internal_title: 'Launch' };
  const args = { operation: 'publishing.publications.create', body, idempotency_key: 'mcp-confirm-1', project: 'my-game' };
  const asked = [];
  for (const action of ['decline', 'cancel', 'accept']) {
    await mock.reset();
    const client = await connect(['--allow-writes'], {
      elicit: (request) => { asked.push(request.params); return { action }; },
    });
    const result = await client.callTool({ name: 'catalog_call', arguments: args });
    const posts = (await mock.requests()).filter((r) => r.method === 'POST' && r.path === '/api/publishing/publications');
    if (action === 'accept') {
      assert.equal(result.isError, false, result.content[0].text);
      assert.equal(posts.length, 1);
    } else {
      assert.equal(errorCode(result), 'not_confirmed');
      assert.equal(posts.length, 0, `${action}: nothing is sent`);
    }
    await client.close();
  }
  // The person saw the request the write would send.
  assert.equal(asked.length, 3);
  assert.equal(asked[0].mode, 'form');
  assert.match(asked[0].message, /publishing\.publications\.create/);
  assert.match(asked[0].message, /internal_title/);
});

test('read-only refusal and the two allow flags', async () => {
  const body = { platform: 'x', internal_title: 'Launch' };
  const readOnly = await connect();
  const refused = await readOnly.callTool({ name: 'catalog_call', arguments: { operation: 'publishing.publications.create', body } });
  assert.equal(errorCode(refused), 'not_allowed');
  assert.equal(refused.structuredContent.details.needs, '--allow-writes');
  await readOnly.close();

  const writer = await connect(['--allow-writes']);
  assert.equal((await writer.listTools()).tools.find((t) => t.name === 'catalog_call').annotations.readOnlyHint, false);
  const keyless = await writer.callTool({ name: 'catalog_call', arguments: { operation: 'publishing.publications.create', body } });
  assert.equal(keyless.structuredContent.details.needs, 'idempotency_key');
  const external = await writer.callTool({ name: 'catalog_call', arguments: { operation: 'publishing.publications.publish', body: {}, idempotency_key: 'k-ext' } });
  assert.equal(external.structuredContent.details.needs, '--allow-external');

  // The same key and input replay the first answer.
  await mock.reset();
  const args = { operation: 'publishing.publications.create', body, idempotency_key: 'mcp-replay-1', project: 'my-game' };
  const first = await writer.callTool({ name: 'catalog_call', arguments: args });
  assert.equal(first.isError, false, first.content[0].text);
  const second = await writer.callTool({ name: 'catalog_call', arguments: args });
  assert.deepEqual(second.structuredContent.data, first.structuredContent.data);
  const posts = (await mock.requests()).filter((r) => r.method === 'POST' && r.path === '/api/publishing/publications');
  assert.equal(posts.length, 2);
  for (const post of posts) assert.equal(post.headers['Idempotency-Key'] ?? post.headers['idempotency-key'], 'mcp-replay-1');
  await writer.close();

  const both = await connect(['--allow-writes', '--allow-external']);
  const allowed = await both.callTool({ name: 'catalog_call', arguments: { operation: 'publishing.publications.publish', body: {}, idempotency_key: 'k-ext' } });
  if (allowed.isError) assert.notEqual(allowed.structuredContent.code, 'not_allowed');
  await both.close();
});

test('cancellation ends the running call and the server stays responsive', async () => {
  const client = await connect();
  await mock.reset();
  await mock.script({ method: 'GET', path: '/api/reviews', status: 200, body: { reviews: [] }, delay_ms: 20000, times: 1 });
  const controller = new AbortController();
  const started = Date.now();
  const call = client.callTool({ name: 'catalog_call', arguments: { operation: 'reviews.list', project: 'my-game' } },
    undefined, { signal: controller.signal });
  setTimeout(() => controller.abort('user stopped'), 500);
  await assert.rejects(call);
  await client.ping();
  const quick = await client.callTool({ name: 'charts_list', arguments: {} });
  assert.equal(quick.isError, false);
  await client.close();  // waits for the server to exit: the cancelled call must not hold it
  assert.ok(Date.now() - started < 15000, 'the cancelled call did not run on');
});

test('progress for paging through every page', async () => {
  const client = await connect();
  const progress = [];
  const result = await client.callTool(
    { name: 'catalog_call', arguments: { operation: 'reviews.list', project: 'my-game', all: true, fields: 'total' } },
    undefined, { onprogress: (p) => progress.push(p) });
  assert.equal(result.isError, false, result.content[0].text);
  assert.ok(progress.length >= 2);
  assert.ok(progress.some((p) => /every page/.test(p.message)));
  for (let i = 1; i < progress.length; i++) assert.ok(progress[i].progress > progress[i - 1].progress);
  await client.close();
});

test('a signed-out session gets the not-authenticated envelope', async () => {
  const client = await connect([], { signedIn: false });
  const result = await client.callTool({ name: 'context', arguments: { project: 'my-game' } });
  assert.equal(errorCode(result), 'command_failed');
  assert.match(result.structuredContent.message, /^not authenticated; run `tarn auth login`/);
  await assert.rejects(client.readResource({ uri: 'tarn://context' }));
  await client.close();
});

test('toolsets pick groups of tools', async () => {
  const client = await connect(['--toolsets', 'catalog']);
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), ['catalog_search', 'catalog_describe', 'catalog_call']);
  await assert.rejects(client.callTool({ name: 'context', arguments: {} }));
  await client.close();
});
