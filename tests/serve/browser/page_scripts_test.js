// The page's pure scripts in Node: the event stream reader and the blink
// rhythm, loaded as the browser loads them.
//
//   node page_scripts_test.js <serve/web folder>
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const kWebDir = process.argv[2];

function Load(name) {
  const context = vm.createContext({TextDecoder});
  vm.runInContext(fs.readFileSync(path.join(kWebDir, name), 'utf8'), context, {filename: name});
  return context;
}

const {QvEventReader} = Load('event_reader.js');
const {QvBlinkRhythm} = Load('blink_rhythm.js');

// Every way of cutting `text` in two, and byte by byte.
function Cuts(text) {
  const cuts = [[text]];
  for (let i = 1; i < text.length; ++i) cuts.push([text.slice(0, i), text.slice(i)]);
  cuts.push([...text]);
  return cuts;
}

// The events as plain values of this realm (the script runs in its own).
function Parse(pieces, maxChars = 1000) {
  const parser = new QvEventReader.EventParser(maxChars);
  return JSON.parse(JSON.stringify(pieces.flatMap((piece) => parser.Push(piece))));
}

test('the event parser finds the same events however the stream is cut', () => {
  const cases = [
    {name: 'LF', text: 'event: state\ndata: {"a":1}\n\n', events: [['state', '{"a":1}']]},
    {name: 'CR LF', text: 'event: state\r\ndata: {"a":1}\r\n\r\n', events: [['state', '{"a":1}']]},
    {name: 'CR', text: 'event: state\rdata: {"a":1}\r\r', events: [['state', '{"a":1}']]},
    {name: 'keep-alives and comments', text: ': keep-alive\n\n: x\nevent: state\ndata: 1\n\n: keep-alive\n\n',
      events: [['state', '1']]},
    {name: 'data over lines', text: 'data: a\ndata:b\ndata\n\n', events: [['message', 'a\nb\n']]},
    {name: 'two events, the name not carried over', text: 'event: state\ndata: 1\n\ndata: 2\n\n',
      events: [['state', '1'], ['message', '2']]},
    {name: 'an event with no data is no event', text: 'event: state\n\n', events: []},
    {name: 'an unfinished event is held', text: 'event: state\ndata: 1\n', events: []},
    {name: 'unknown fields ignored', text: 'id: 7\nretry: 10\nevent: state\ndata: 1\n\n', events: [['state', '1']]},
  ];
  for (const c of cases) {
    for (const pieces of Cuts(c.text)) {
      assert.deepEqual(Parse(pieces), c.events, `${c.name}: ${JSON.stringify(pieces)}`);
    }
  }
  // An empty piece between the halves of a CR LF leaves one line end.
  assert.deepEqual(Parse(['data: 1\r', '', '\ndata: 2\r\n\r\n']), [['message', '1\n2']]);
});

test('the event parser refuses a line or an event over its limit', () => {
  const cases = [
    {name: 'a line with no end', pieces: ['data: ', 'x'.repeat(200)], error: /line too long/},
    {name: 'an event of many short lines', pieces: ['data: xxxxxxxxx\n'.repeat(30)], error: /event too long/},
  ];
  for (const c of cases) assert.throws(() => Parse(c.pieces, 100), (e) => c.error.test(e.message), c.name);
  // Up to the limit is fine.
  assert.deepEqual(Parse([`data: ${'x'.repeat(90)}\n\n`], 100), [['message', 'x'.repeat(90)]]);
});

test('the reader decodes UTF-8 split between chunks and stops at the end', async () => {
  const bytes = Buffer.from('event: state\ndata: {"peer":"café"}\n\n');
  const split = bytes.indexOf(0xc3) + 1;  // inside the two bytes of é
  const chunks = [bytes.subarray(0, split), bytes.subarray(split)];
  const reader = {read: async () => (chunks.length ? {value: chunks.shift(), done: false} : {done: true})};
  const events = [];
  await QvEventReader.ReadEvents(reader, (name, data) => events.push([name, data]), 1000);
  assert.deepEqual(events, [['state', '{"peer":"café"}']]);
});

test('the blink rhythm changes only at the edges it announces', () => {
  // The rhythms of the panel's one-second cycle.
  const rhythms = {
    steady: {period_ms: 1000, on: [[0, 1000]]},
    pt1: {period_ms: 500, on: [[0, 250]]},
    pt2: {period_ms: 1000, on: [[0, 500]]},
    pt3: {period_ms: 1000, on: [[0, 80], [250, 330]]},
    pt4: {period_ms: 500, on: [[0, 100]]},
  };
  const lit = {
    steady: [[0, 2000]],
    pt1: [[0, 250], [500, 750], [1000, 1250], [1500, 1750]],
    pt2: [[0, 500], [1000, 1500]],
    pt3: [[0, 80], [250, 330], [1000, 1080], [1250, 1330]],
    pt4: [[0, 100], [500, 600], [1000, 1100], [1500, 1600]],
  };
  for (const [pattern, rhythm] of Object.entries(rhythms)) {
    assert.equal(QvBlinkRhythm.IsBlinking(rhythm), pattern !== 'steady', pattern);
    for (let t = 0; t < 2000; ++t) {
      const want = lit[pattern].some(([from, to]) => t >= from && t < to);
      assert.equal(QvBlinkRhythm.LitAt(rhythm, t), want, `${pattern} at ${t} ms`);
      if (pattern === 'steady') continue;
      // Nothing changes before the announced edge, and it comes within a period.
      const edge = QvBlinkRhythm.NextEdge(rhythm, t);
      assert.ok(edge > t && edge <= t + rhythm.period_ms, `${pattern} at ${t} ms: edge ${edge}`);
      for (let u = t; u < edge; ++u) {
        if (QvBlinkRhythm.LitAt(rhythm, u) !== want) assert.fail(`${pattern} changes at ${u} ms before its edge ${edge}`);
      }
    }
  }
  assert.equal(QvBlinkRhythm.IsBlinking(null), false);
  assert.equal(QvBlinkRhythm.LitAt(null, 0), false);
});
