'use strict';
// Runs the chart scripts the way the program's script host does: a fresh
// global per call holding only the prelude's globals, the three scripts in
// order, then one expression.
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const REPO = path.resolve(__dirname, '..', '..');
const SCRIPT_PATHS = ['app-chart-utils.js', 'timeline-calendar.js', 'dashboard-chart-cards.js'].map((name) =>
  path.join(REPO, 'src', 'charts', 'js', name),
);
const PRELUDE_PATH = path.join(__dirname, 'prelude.js');

let compiled = null;
function compiledScripts() {
  if (!compiled) {
    compiled = {
      prelude: new vm.Script(fs.readFileSync(PRELUDE_PATH, 'utf8'), { filename: 'prelude.js' }),
      scripts: SCRIPT_PATHS.map(
        (file) => new vm.Script(fs.readFileSync(file, 'utf8'), { filename: `js/${path.basename(file)}` }),
      ),
    };
  }
  return compiled;
}

// Options as the host encodes them: settings null when no map is given.
function optionsJSON(options) {
  const opts = options || {};
  return JSON.stringify({
    from: opts.from || '',
    to: opts.to || '',
    granularity: opts.granularity || '',
    settings: opts.settings === undefined ? null : opts.settings,
  });
}

function runtime(options) {
  const context = vm.createContext({ tarnOptionsJSON: optionsJSON(options) });
  const { prelude, scripts } = compiledScripts();
  prelude.runInContext(context);
  for (const script of scripts) script.runInContext(context);
  return {
    context,
    evaluate(expression) {
      return vm.runInContext(expression, context, { filename: 'expression', timeout: 10000 });
    },
  };
}

const BUILD_EXPRESSION = `(function () {
  var definition = TarnDashboardChartCards.agentDefinitions.find(function (d) { return d.id === tarnChartID; });
  var type = definition.defaultType;
  var chart = TarnDashboardChartCards.model(tarnChartID, JSON.parse(tarnPayloadJSON));
  var out = Object.assign({ type: type }, chart);
  return JSON.stringify(out, function (key, value) {
    return value instanceof Map ? Object.fromEntries(value) : value;
  });
})()`;

function definitions() {
  return JSON.parse(runtime({ settings: undefined }).evaluate('JSON.stringify(TarnDashboardChartCards.agentDefinitions)'));
}

// Returns the model text, as the host's Build does.
function build(chartId, payloadText, options) {
  try {
    JSON.parse(payloadText);
  } catch (error) {
    throw new Error('invalid chart payload');
  }
  const instance = runtime(options);
  instance.context.tarnChartID = chartId;
  instance.context.tarnPayloadJSON = payloadText;
  return instance.evaluate(BUILD_EXPRESSION);
}

function evaluateJSON(expression, options) {
  const text = runtime(options).evaluate(`JSON.stringify((${expression}))`);
  return text === undefined ? undefined : JSON.parse(text);
}

module.exports = { REPO, SCRIPT_PATHS, PRELUDE_PATH, BUILD_EXPRESSION, optionsJSON, runtime, definitions, build, evaluateJSON };
