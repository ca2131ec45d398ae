// The chart tool's view (MCP Apps) the way a host shows it: the official SDK
// client, advertising the extension, reads the ui:// page and calls the
// chart tool against tarn-mock; a host page in headless Chromium loads the
// page into a sandboxed frame, answers its ui/initialize and posts the real
// tool input and result to it; then the drawn marks and the values shown on
// hover are checked against the chart model.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { chromium } from 'playwright-core';
import { TARN, Mock, privateEnv } from './support.mjs';

const APPS = 'io.modelcontextprotocol/ui';
const MIME = 'text/html;profile=mcp-app';
const WEEKDAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
const number = new Intl.NumberFormat('en-US', { maximumSignificantDigits: 15 });
const SCREENSHOTS = process.env.TARN_SCREENSHOT_DIR;

// The host side of the protocol, as a page: a sandboxed frame without
// same-origin access, a reply to ui/initialize (theme and locale in its
// context), then the tool's input and result once the view says it is
// initialized. Every message the view sends is kept in host.log.
const HOST_PAGE = `<!doctype html><meta charset="utf-8"><body style="margin:0">
<iframe id="view" sandbox="allow-scripts" style="border:0;width:900px;height:600px"></iframe>
<script>
window.host = { log: [] };
host.show = (html, args, result) => new Promise((resolve) => {
  const frame = document.getElementById('view');
  const post = (message) => frame.contentWindow.postMessage({ jsonrpc: '2.0', ...message }, '*');
  window.addEventListener('message', (event) => {
    if (event.source !== frame.contentWindow) return;
    const m = event.data;
    host.log.push(m);
    if (m.method === 'ui/initialize') {
      post({ id: m.id, result: { protocolVersion: '2026-01-26', hostInfo: { name: 'tarn-test-host', version: '1' },
        hostCapabilities: {}, hostContext: { theme: 'dark', locale: 'en-US', displayMode: 'inline',
          availableDisplayModes: ['inline'], containerDimensions: { width: 900, maxHeight: 2000 } } } });
    } else if (m.method === 'ui/notifications/initialized') {
      post({ method: 'ui/notifications/tool-input', params: { arguments: args } });
      post({ method: 'ui/notifications/tool-result', params: result });
      post({ id: 'ping-probe', method: 'ping', params: {} });
      resolve();
    } else if (m.method === 'ui/notifications/size-changed') {
      frame.style.height = m.params.height + 'px';
    }
  });
  frame.srcdoc = html;
});
</script>`;

let mock;
let client;
let world;
let browser;
let html;

before(async () => {
  mock = await Mock.start();
  world = privateEnv(mock, (await mock.newSession()).access_token);
  const transport = new StdioClientTransport({ command: TARN, args: ['mcp'], env: world.env, stderr: 'pipe' });
  client = new Client({ name: 'tarn-app-e2e', version: '1.0.0' },
    { capabilities: { extensions: { [APPS]: { mimeTypes: [MIME] } } } });
  await client.connect(transport);
  // As a host does: the page named by the tool, read once.
  html = (await client.readResource({ uri: 'ui://tarn/chart' })).contents[0].text;
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium' });
});

after(async () => {
  await browser?.close();
  await client?.close();
  mock.stop();
  world?.cleanup();
});

// The view's messages, console errors and network requests while it shows
// `result` of a call with `args`.
async function show(args, result, screenshot) {
  const page = await browser.newPage({ viewport: { width: 920, height: 700 } });
  const errors = [];
  const fetched = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => { if (!/^(about|data):/.test(r.url())) fetched.push(r.url()); });
  await page.setContent(HOST_PAGE);
  await page.evaluate(([h, a, r]) => window.host.show(h, a, r), [html, args, result]);
  // The view reads its messages in order: once it has answered the ping
  // sent after the result, it has drawn the result.
  await page.waitForFunction(() => window.host.log.some((m) => m.id === 'ping-probe'));
  const view = page.frameLocator('#view');
  if (SCREENSHOTS && screenshot) {
    mkdirSync(SCREENSHOTS, { recursive: true });
    await page.screenshot({ path: join(SCREENSHOTS, `${screenshot}.png`), fullPage: true });
  }
  return { page, view, errors, fetched, log: await page.evaluate(() => window.host.log) };
}

// What the view must show on hover for each value of a bar or line model,
// in drawing order.
function seriesTips(model) {
  const tips = [];
  model.datasets.filter((d) => !d.tooltipOnly).forEach((d, index) => {
    d.data.slice(0, model.labels.length).forEach((v, i) => {
      if (typeof v === 'number') tips.push(`${model.labels[i]} · ${d.label ?? `Series ${index + 1}`}: ${number.format(v)}`);
    });
  });
  return tips;
}

function heatmapTips(model) {
  return [...model.cells]
    .sort((a, b) => a.weekday - b.weekday || a.hour - b.hour)
    .map((c) => `${WEEKDAYS[c.weekday]} ${String(c.hour).padStart(2, '0')}:00 · ${c.hint}`);
}

test('the icons are pictures a browser can draw', async () => {
  const { tools } = await client.listTools();
  const icons = [client.getServerVersion().icons[0], tools.find((t) => t.name === 'chart').icons[0]];
  const page = await browser.newPage();
  try {
    for (const icon of icons) {
      const drawn = await page.evaluate((src) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve(image.naturalWidth > 0 && image.naturalHeight > 0);
        image.onerror = () => resolve(false);
        image.src = src;
      }), icon.src);
      assert.equal(drawn, true, icon.src);
    }
  } finally {
    await page.close();
  }
});

test('the chart tool names its view, and the server serves it as an MCP App page', async () => {
  assert.deepEqual(client.getServerCapabilities().extensions?.[APPS], { mimeTypes: [MIME] });
  const { tools } = await client.listTools();
  const chart = tools.find((t) => t.name === 'chart');
  assert.equal(chart._meta.ui.resourceUri, 'ui://tarn/chart');
  assert.equal(chart._meta['ui/resourceUri'], 'ui://tarn/chart');
  assert.equal(tools.filter((t) => t._meta).length, 1, 'only the chart tool has a view');

  const { resources } = await client.listResources();
  const listed = resources.find((r) => r.uri === 'ui://tarn/chart');
  assert.equal(listed.mimeType, MIME);
  const read = await client.readResource({ uri: 'ui://tarn/chart' });
  assert.equal(read.contents.length, 1);
  assert.equal(read.contents[0].mimeType, MIME);
  assert.equal(read.contents[0].text, html);
  assert.match(html, /^<!doctype html>/i);
  // Self-contained: nothing from elsewhere, and a policy that forbids it.
  assert.doesNotMatch(html, /<script[^>]+src=|<link[^>]+href=|https?:\/\/(?!www\.w3\.org\/2000\/svg)/);
  assert.match(html, /Content-Security-Policy" content="default-src 'none'/);
});

const charts = [
  // [what, tool arguments, the marks' tips from the model]
  ['stacked daily bars', { id: 'reviews_daily', project: 'my-game', from: '2026-03-01', to: '2026-03-07' }, seriesTips],
  ['a month of lines', { id: 'steam_store_visits', project: 'my-game', days: 30, type: 'line' }, seriesTips],
  ['ranked horizontal bars', { id: 'wishlist_geography', project: 'my-game' }, seriesTips],
  ['the posting-time heatmap', { id: 'publishing_heatmap', project: 'my-game' }, heatmapTips],
];

for (const [what, args, tipsOf] of charts) {
  test(`the view draws ${what} from the structured result and shows each value on hover`, async () => {
    const result = await client.callTool({ name: 'chart', arguments: args });
    assert.equal(result.isError, false, JSON.stringify(result.content.at(-1)));
    assert.ok(result.content.some((c) => c.type === 'image'), 'the PNG stays for hosts without views');
    const model = result.structuredContent.model;
    const expected = tipsOf(model);
    assert.ok(expected.length > 0, 'the model has values');

    const { page, view, errors, fetched, log } = await show(args, result, args.id);
    try {
      assert.deepEqual(errors, [], 'no console errors');
      assert.deepEqual(fetched, [], 'the view fetches nothing');
      const init = log.find((m) => m.method === 'ui/initialize');
      assert.equal(init.params.protocolVersion, '2026-01-26');
      assert.equal(init.params.appInfo.name, 'tarn-chart');
      assert.ok(log.some((m) => m.method === 'ui/notifications/initialized'));
      // The host hears the drawn chart's height (after a frame of layout).
      await page.waitForFunction(() => window.host.log.some(
        (m) => m.method === 'ui/notifications/size-changed' && m.params.height > 200), null, { timeout: 5000 });
      assert.deepEqual(log.find((m) => m.id === 'ping-probe').result, {}, 'the view answers the host');

      assert.equal(await view.locator('#title').textContent(), result.structuredContent.chart.title);
      const marks = view.locator('svg .pt');
      assert.equal(await marks.count(), expected.length, 'one mark per value');
      assert.deepEqual(await marks.evaluateAll((nodes) => nodes.map((n) => n.dataset.tip)), expected);
      // Hover the first, the largest and the last mark that has a size.
      const sizes = await marks.evaluateAll((nodes) => nodes.map((n) => n.getBBox().width * n.getBBox().height));
      const largest = sizes.indexOf(Math.max(...sizes));
      for (const i of new Set([sizes.findIndex((s) => s > 1), largest, sizes.findLastIndex((s) => s > 1)])) {
        await marks.nth(i).hover();
        const tip = view.locator('#tip');
        assert.equal(await tip.isVisible(), true, `tooltip of mark ${i}`);
        assert.equal(await tip.textContent(), expected[i]);
      }
      await page.mouse.move(2, 2);
      assert.equal(await view.locator('#tip').isVisible(), false, 'the tooltip leaves with the pointer');
    } finally {
      await page.close();
    }
  });
}

test('the map style is drawn as a ranking of its countries', async () => {
  const args = { id: 'wishlist_geography', project: 'my-game', type: 'map' };
  const result = await client.callTool({ name: 'chart', arguments: args });
  assert.equal(result.isError, false);
  const countries = [...result.structuredContent.model.countries].sort((a, b) => b.adds - a.adds);
  const { page, view, errors } = await show(args, result, 'wishlist_geography-map');
  try {
    assert.deepEqual(errors, []);
    const marks = view.locator('svg .pt');
    assert.equal(await marks.count(), Math.min(20, countries.length));
    await marks.first().hover();
    const top = countries[0];
    assert.equal(await view.locator('#tip').textContent(),
      `${top.flag_emoji} ${top.country_name} · Additions: ${number.format(top.adds)}`);
  } finally {
    await page.close();
  }
});

test('a failed call is shown as its message, not as an empty chart', async () => {
  const args = { id: 'no_such_chart', project: 'my-game' };
  const result = await client.callTool({ name: 'chart', arguments: args });
  assert.equal(result.isError, true);
  const { page, view, errors } = await show(args, result);
  try {
    assert.deepEqual(errors, []);
    assert.equal(await view.locator('svg').count(), 0);
    const shown = await view.locator('#status').textContent();
    assert.ok(shown.startsWith('The chart could not be computed: '), shown);
    assert.ok(shown.includes(result.structuredContent.message), shown);
  } finally {
    await page.close();
  }
});

// The service's words are put into the page as text: a direction override
// or isolate in them ("abc" RLO "exe.txt" would read "abctxt.exe") is shown
// as U+FFFD, in the title, the subtitle, the axis, the legend, each mark's
// tip and a failure's message.
test('direction controls in the service\'s words are shown, not obeyed', async () => {
  const CONTROLS = ['\u202A', '\u202B', '\u202C', '\u202D', '\u202E', '\u2066', '\u2067', '\u2068', '\u2069'];
  const obeyed = /[\u202A-\u202E\u2066-\u2069]/;
  const labels = CONTROLS.map((c, i) => `abc${c}exe${i}.txt`);
  const shownLabels = labels.map((l) => l.replace(obeyed, '\uFFFD'));
  const args = { id: 'asset_sizes', project: 'my-game' };
  const drawn = {
    isError: false,
    content: [{ type: 'text', text: 'asset sizes' }],
    structuredContent: {
      chart: { title: 'Sizes \u202Eevil' },
      project: 'my\u2067game',
      range: { from: '2026-03-01', to: '2026-03-07\u2069', granularity: 'day' },
      model: { type: 'bar', indexAxis: 'y', labels, datasets: [{ label: 'Bytes\u202D', data: labels.map((_, i) => i + 1) }] },
    },
  };
  const { page, view, errors } = await show(args, drawn);
  try {
    assert.deepEqual(errors, []);
    assert.equal(await view.locator('#title').textContent(), 'Sizes \uFFFDevil');
    assert.equal(await view.locator('#subtitle').textContent(), 'my\uFFFDgame · 2026-03-01 to 2026-03-07\uFFFD · day');
    assert.equal(await view.locator('#legend').textContent(), 'Bytes\uFFFD');
    const axis = await view.locator('svg text').allTextContents();
    for (const label of shownLabels) assert.ok(axis.includes(label), `${label} in ${axis}`);
    const marks = view.locator('svg .pt');
    const tips = shownLabels.map((l, i) => `${l} · Bytes\uFFFD: ${i + 1}`);
    assert.deepEqual(await marks.evaluateAll((nodes) => nodes.map((n) => n.dataset.tip)), tips);
    assert.deepEqual(await marks.evaluateAll((nodes) => nodes.map((n) => n.querySelector('title').textContent)), tips);
    await marks.last().hover();
    assert.equal(await view.locator('#tip').textContent(), tips.at(-1));
    assert.doesNotMatch(await view.locator('main').textContent(), obeyed);
  } finally {
    await page.close();
  }

  const failed = { isError: true, content: [{ type: 'text', text: 'failed' }],
    structuredContent: { message: 'no chart named abc\u202Eexe.txt' } };
  const second = await show(args, failed);
  try {
    assert.equal(await second.view.locator('#status').textContent(),
      'The chart could not be computed: no chart named abc\uFFFDexe.txt');
  } finally {
    await second.page.close();
  }
});
