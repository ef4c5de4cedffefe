// qvusb-serve's page in Debian's headless chromium, in front of the real daemon
// and a virtual tower on a private display: clicks reach the tower, a second
// page follows through the event stream, screenshots show the lit tiers, and
// axe-core finds no violation.
//
//   node page_test.js <qvusb-serve> <qvusb-virtual-tower> <bundled lib dir> <sanitized>
//                     <npm folder> <output folder>
'use strict';

const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawn, execFile} = require('node:child_process');
const {createRequire} = require('node:module');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');

const [kServe, kTower, kLibDir, kSanitized, kNpmDir, kOutDir] = process.argv.slice(2);
const npmRequire = createRequire(path.resolve(kNpmDir, 'package.json'));
const puppeteer = npmRequire('puppeteer-core');
const kAxeSource = fs.readFileSync(npmRequire.resolve('axe-core/axe.min.js'), 'utf8');
const kChromium = process.env.QV_CHROMIUM || '/usr/bin/chromium';
// Bounds on waiting for the programs; none of them is a speed target.
const kWaitMs = 15000;

// What the tower's log says for each command, by the words of the page.
const kUnitCode = {red: 10, yellow: 11, green: 12, blue: 13, clear: 14};
const kLightCode = {off: 0, steady: 1, pt1: 2, pt2: 3, pt3: 4, pt4: 5};
// The lit color of each tier picture, as its artwork draws the lens.
const kLitColor = {
  red: [0xff, 0x3c, 0x12], yellow: [0xff, 0xe0, 0x10], green: [0x28, 0xf0, 0x44],
  blue: [0x44, 0xb8, 0xff], clear: [0xd6, 0xfb, 0xff],
};

const session = {procs: [], towerLines: [], problems: []};

function Sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function WaitFor(predicate, what, timeoutMs = kWaitMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await Sleep(50);
  }
}

// A program of the session; `stderr` is 'pipe' to read it, 'inherit' to pass
// its complaints (a sanitizer's report among them) on to the test's output.
function Start(file, args, env, stderr) {
  const proc = spawn(file, args, {env, stdio: ['ignore', 'pipe', stderr]});
  session.procs.push(proc);
  return proc;
}

function StartDisplay() {
  return new Promise((resolve, reject) => {
    // Xvfb writes its display number on the fd given to -displayfd (here, stdout).
    const xvfb = Start('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      process.env, 'ignore');
    readline.createInterface({input: xvfb.stdout}).once('line', (line) => resolve(`:${line.trim()}`));
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
}

function Run(file, args) {
  return new Promise((resolve, reject) => {
    execFile(file, args, {env: session.env, timeout: kWaitMs}, (error, stdout, stderr) => {
      if (error) reject(new Error(`${file} ${args.join(' ')}: ${error.message} ${stderr}`));
      else resolve(stdout);
    });
  });
}

async function StartTower() {
  const mark = session.towerLines.length;
  const tower = Start(kTower, ['--log', '--mute'], session.env, 'inherit');
  readline.createInterface({input: tower.stdout}).on('line', (line) => session.towerLines.push(line.trim()));
  await WaitFor(() => session.towerLines.slice(mark).some((line) => line.startsWith('listening ')),
    'the virtual tower');
}

// The daemon on a free port of its own choice the first time (its "listening
// on" line names it), on the same port after a restart.
async function StartServe() {
  const serve = Start(kServe, ['--port', String(session.port || 0)], session.env, 'pipe');
  session.serve = serve;
  session.port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('timed out waiting for qvusb-serve')), kWaitMs);
    readline.createInterface({input: serve.stderr}).on('line', (line) => {
      process.stderr.write(`${line}\n`);
      const match = /^qvusb-serve: listening on http:\/\/127\.0\.0\.1:(\d+)$/.exec(line);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    });
    serve.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`qvusb-serve ended (${code}) before listening`));
    });
  });
  session.origin = `http://127.0.0.1:${session.port}`;
}

// Stops the daemon as a service manager does; it ends cleanly, with nothing
// for a sanitizer to report.
async function StopServe() {
  const serve = session.serve;
  const ended = new Promise((resolve) => serve.once('exit', (code, signal) => resolve({code, signal})));
  serve.kill('SIGTERM');
  assert.deepEqual(await ended, {code: 0, signal: null}, 'qvusb-serve on SIGTERM');
}

// The commands the tower received since `mark`, without connection lines.
function TowerSaid(mark) {
  return session.towerLines.slice(mark).filter(
    (line) => !['client connected', 'client disconnected', 'buzzer done'].includes(line));
}

async function OpenPage({width = 1280, scheme = 'light', motion = 'no-preference', fragment} = {}) {
  const page = await session.browser.newPage();
  page.on('console', (message) => {
    // Any CSP refusal or script error is a fault of the page.
    if (message.type() === 'error') session.problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => session.problems.push(`page error: ${error.message}`));
  await page.setViewport({width, height: 900, deviceScaleFactor: 1});
  await page.emulateMediaFeatures([
    {name: 'prefers-color-scheme', value: scheme},
    {name: 'prefers-reduced-motion', value: motion},
  ]);
  const hash = fragment === undefined ? `#token=${session.token}` : fragment;
  await page.goto(`${session.origin}/${hash}`, {waitUntil: 'load'});
  return page;
}

async function OpenLivePage(options) {
  const page = await OpenPage(options);
  await Seen(page, '#live[data-state="connected"]');
  return page;
}

// Polls by plain queries: chromium runs no animation frames in a background
// tab, and puppeteer's own waiting may need them.
function Seen(page, selector, timeoutMs = kWaitMs) {
  return WaitFor(() => page.$(selector), selector, timeoutMs);
}

function UnitButton(unit, pattern) {
  return `fieldset[data-unit="${unit}"] button[data-pattern="${pattern}"]`;
}

async function Pressed(page, unit, pattern) {
  return page.$eval(UnitButton(unit, pattern), (button) => button.getAttribute('aria-pressed'));
}

async function Axe(page) {
  await page.evaluate(kAxeSource);
  const result = await page.evaluate(() => window.axe.run(document, {resultTypes: ['violations']}));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// How many pixels of the screenshot, inside `box`, are within a small distance
// of `rgb`. The PNG is decoded by the browser itself on a blank page.
async function CountColor(png, box, rgb) {
  const blank = await session.browser.newPage();
  try {
    return await blank.evaluate(async (base64, box, rgb) => {
      const image = new Image();
      image.src = `data:image/png;base64,${base64}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const {data} = context.getImageData(box.x, box.y, box.width, box.height);
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        const distance = Math.abs(data[i] - rgb[0]) + Math.abs(data[i + 1] - rgb[1]) + Math.abs(data[i + 2] - rgb[2]);
        if (distance <= 24) ++count;
      }
      return count;
    }, png.toString('base64'), box, rgb);
  } finally {
    await blank.close();
  }
}

// Where a unit's tier stands in a full-page screenshot.
function TierBox(page, unit) {
  return page.$eval(`#tower .tier[data-unit="${unit}"]`, (e) => {
    const r = e.getBoundingClientRect();
    return {x: Math.round(r.x + window.scrollX), y: Math.round(r.y + window.scrollY),
      width: Math.round(r.width), height: Math.round(r.height)};
  });
}

async function Reset(page) {
  const mark = session.towerLines.length;
  await page.click('#reset');
  await WaitFor(() => TowerSaid(mark).includes('reset'), 'the reset to reach the tower');
  await Seen(page, `${UnitButton('red', 'off')}[aria-pressed="true"]`);
}

before(async () => {
  session.root = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-browser-'));
  const config = path.join(session.root, 'config');
  const runtime = path.join(session.root, 'runtime');
  fs.mkdirSync(config, {mode: 0o700});
  fs.mkdirSync(runtime, {mode: 0o700});
  fs.mkdirSync(kOutDir, {recursive: true});
  session.env = {...process.env, XDG_CONFIG_HOME: config, XDG_RUNTIME_DIR: runtime, QT_QPA_PLATFORM: 'xcb'};
  delete session.env.WAYLAND_DISPLAY;
  delete session.env.LD_LIBRARY_PATH;
  // AddressSanitizer's dlopen wrapper hides a program's RUNPATH from the
  // loader, so a sanitized build names the library's folder itself.
  if (['1', 'ON', 'TRUE'].includes(String(kSanitized).toUpperCase())) session.env.LD_LIBRARY_PATH = kLibDir;
  session.env.DISPLAY = await StartDisplay();
  await StartTower();
  await StartServe();

  const url = (await Run(kServe, ['--print-url'])).trim();
  const match = /^http:\/\/127\.0\.0\.1:\d+\/#token=([^\s&]+)$/.exec(url);
  assert.ok(match, `--print-url printed ${JSON.stringify(url)}`);
  session.token = match[1];

  session.browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: path.join(session.root, 'chromium'),
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (session.browser) await session.browser.close();
  for (const proc of session.procs.reverse()) {
    if (proc.exitCode === null && proc.signalCode === null) {
      const ended = new Promise((resolve) => proc.once('exit', resolve));
      proc.kill('SIGTERM');
      await Promise.race([ended, Sleep(5000)]);
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
    }
  }
  fs.rmSync(session.root, {recursive: true, force: true});
});

// The errors the pages logged since the last call, less those that `expected`
// matches (chromium logs each refused or failed request itself).
function CheckProblems(expected) {
  const problems = session.problems.filter((p) => !(expected && expected.test(p)));
  session.problems = [];
  assert.deepEqual(problems, [], 'the pages logged errors');
}

test('the token moves from the address bar into the tab, and stays for a reload', async () => {
  const page = await OpenLivePage();
  assert.equal(page.url(), `${session.origin}/`);
  assert.equal(await page.evaluate(() => window.sessionStorage.getItem('qvusb-serve.token')), session.token);
  await page.reload({waitUntil: 'load'});
  await Seen(page, '#live[data-state="connected"]');
  assert.equal(await page.$eval('#no-token', (e) => e.hidden), true);
  await page.close();
  CheckProblems();
});

test('without a good token the page says how to get its link', async () => {
  const cases = [
    {name: 'no fragment', fragment: '', reason: /without its access token/},
    {name: 'a wrong token', fragment: `#token=${'0'.repeat(64)}`, reason: /refused this page's token/},
    {name: 'the token with its last character changed',
      fragment: `#token=${session.token.slice(0, -1)}${session.token.endsWith('a') ? 'b' : 'a'}`,
      reason: /refused this page's token/},
  ];
  for (const c of cases) {
    const page = await OpenPage({fragment: c.fragment});
    await Seen(page, '#no-token:not([hidden])');
    const text = await page.$eval('#no-token', (e) => e.innerText);
    assert.match(text, /qvusb-serve --print-url/, c.name);
    assert.match(text, c.reason, c.name);
    assert.equal(await page.$eval('#app', (e) => e.hidden), true, c.name);
    assert.equal(page.url(), `${session.origin}/`, c.name);
    assert.equal(await page.evaluate(() => window.sessionStorage.getItem('qvusb-serve.token')), null, c.name);
    assert.deepEqual(await Axe(page), [], c.name);
    await page.close();
  }
  CheckProblems(/status of 401/);
});

test('each control drives the tower, and a second page follows', async () => {
  const first = await OpenLivePage();
  const second = await OpenLivePage();
  // Chromium runs no animation frames in a background tab, and clicks wait for one.
  await first.bringToFront();
  await Reset(first);
  const units = await first.$$eval('fieldset[data-unit]', (sets) => sets.map((s) => s.dataset.unit));
  assert.ok(units.includes('red') && units.includes('yellow'), `units drawn: ${units}`);

  const steps = [
    {name: 'a click on red pt1', act: (p) => p.click(UnitButton('red', 'pt1')),
      said: [`light unit=${kUnitCode.red} code=${kLightCode.pt1}`], follow: ['red', 'pt1']},
    {name: 'Tab from yellow off to yellow steady, then Space',
      act: async (p) => {
        await p.focus(UnitButton('yellow', 'off'));
        await p.keyboard.press('Tab');
        const focused = await p.evaluate(() => {
          const e = document.activeElement;
          const style = window.getComputedStyle(e);
          return {unit: e.closest('fieldset').dataset.unit, pattern: e.dataset.pattern,
            outline: style.outlineStyle, width: parseFloat(style.outlineWidth)};
        });
        // The focus moves on in reading order and shows.
        assert.deepEqual(focused, {unit: 'yellow', pattern: 'steady', outline: 'solid', width: 3});
        await p.keyboard.press('Space');
      },
      said: [`light unit=${kUnitCode.yellow} code=${kLightCode.steady}`], follow: ['yellow', 'steady']},
    {name: 'red off', act: (p) => p.click(UnitButton('red', 'off')),
      said: [`light unit=${kUnitCode.red} code=${kLightCode.off}`], follow: ['red', 'off']},
    {name: 'the buzzer started with a count and pitches',
      act: async (p) => {
        await p.select('#buzzer-pattern', 'pt2');
        await p.$eval('#buzzer-count', (e) => { e.value = ''; });
        await p.type('#buzzer-count', '3');
        await p.select('#buzzer-pitch-a', '2349.3');
        await p.select('#buzzer-pitch-b', 'off');
        await p.click('#buzzer-start');
      },
      said: ['buzzer code=3 count=3 pitchA=26 pitchB=20'], buzzer: /pt2, 3 times, pitches 2349\.3 Hz \/ off/},
    {name: 'the buzzer stopped', act: (p) => p.click('#buzzer-stop'), said: [/^buzzer code=0 /], buzzer: /^off$/},
    {name: 'reset', act: (p) => p.click('#reset'), said: ['reset'], follow: ['yellow', 'off']},
  ];
  for (const step of steps) {
    const mark = session.towerLines.length;
    await step.act(first);
    await WaitFor(() => TowerSaid(mark).length >= step.said.length, `${step.name} to reach the tower`);
    const said = TowerSaid(mark);
    assert.equal(said.length, step.said.length, `${step.name}: the tower said ${said}`);
    step.said.forEach((want, i) => (typeof want === 'string' ? assert.equal(said[i], want, step.name)
      : assert.match(said[i], want, step.name)));
    for (const page of [first, second]) {
      if (step.follow) {
        const [unit, pattern] = step.follow;
        await Seen(page, `${UnitButton(unit, pattern)}[aria-pressed="true"]`);
        const who = await page.$eval(`fieldset[data-unit="${unit}"] .who`, (e) => e.textContent);
        assert.match(who, /over HTTP from 127\.0\.0\.1/, `${step.name}: ${who}`);
        // Screen readers hear of it through the live region.
        const said = `${unit[0].toUpperCase()}${unit.slice(1)} ${pattern}`;
        await WaitFor(async () => (await page.$eval('#announce', (e) => e.textContent)).includes(said),
          `"${said}" in the live region`);
      }
      if (step.buzzer) {
        await WaitFor(async () => step.buzzer.test(await page.$eval('#buzzer-now', (e) => e.textContent)),
          `${step.name} to show on the page`);
      }
    }
  }
  // Exactly one unit's buttons show pressed at a time.
  assert.equal(await Pressed(second, 'red', 'off'), 'true');
  assert.equal(await Pressed(second, 'red', 'pt1'), 'false');
  await first.close();
  await second.close();
  CheckProblems();
});

test('a count out of range is refused on the page and sends nothing', async () => {
  const page = await OpenLivePage();
  for (const count of ['16', '-1', '2.5', 'x']) {
    const mark = session.towerLines.length;
    await page.$eval('#buzzer-count', (e) => { e.value = ''; });
    await page.type('#buzzer-count', count);
    await page.click('#buzzer-start');
    await WaitFor(async () => /Count must be a whole number from 0 to 15/.test(
      await page.$eval('#error', (e) => e.textContent)), `the error for count ${count}`);
    assert.equal(await page.$eval('#buzzer-count', (e) => e.getAttribute('aria-invalid')), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'buzzer-count');
    await Sleep(300);
    assert.deepEqual(TowerSaid(mark), [], `count ${count}`);
  }
  await page.close();
  CheckProblems();
});

test('screenshots at 1280 and 360 px, light and dark, show the lit tiers and pass axe', async () => {
  const control = await OpenLivePage();
  await Reset(control);
  for (const [unit, pattern] of [['red', 'steady'], ['green', 'pt1']]) {
    await control.click(UnitButton(unit, pattern));
    await Seen(control, `${UnitButton(unit, pattern)}[aria-pressed="true"]`);
  }
  await control.close();

  for (const width of [1280, 360]) {
    for (const scheme of ['light', 'dark']) {
      const name = `page-${width}-${scheme}`;
      // Reduced motion holds the blinking green lit, so the picture is steady.
      const page = await OpenLivePage({width, scheme, motion: 'reduce'});
      await Seen(page, '.tier[data-unit="red"].on');
      await Seen(page, '.tier[data-unit="green"].on.held');
      await page.evaluate(() => Promise.all([...document.images].map((image) => image.decode())));
      // The legend of the patterns, opened, says what the server's rhythms say.
      await page.click('details.legend summary');
      const legend = await page.$eval('#pattern-legend', (e) => e.innerText);
      assert.match(legend, /pt3\s+lit 0–80 ms and 250–330 ms of every 1000 ms/, name);
      assert.match(legend, /steady\s+lit all the time/, name);
      const label = await page.$eval('#tower', (e) => e.getAttribute('aria-label'));
      assert.match(label, /red lit steadily/, name);
      assert.match(label, /green blinking in pt1/, name);
      assert.match(label, /yellow off/, name);
      assert.match(label, /drawn lit, without animation/, name);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
        `${name} scrolls sideways`);

      const png = await page.screenshot({path: path.join(kOutDir, `${name}.png`), fullPage: true});
      // The red and green tiers show their lit lenses; the yellow one does not.
      for (const [unit, lit] of [['red', true], ['green', true], ['yellow', false]]) {
        const count = await CountColor(png, await TierBox(page, unit), kLitColor[unit]);
        assert.ok(lit ? count > 200 : count < 20, `${name}: ${count} pixels of lit ${unit} in its tier`);
      }
      assert.deepEqual(await Axe(page), [], name);
      await page.close();
    }
  }
  CheckProblems();
});

test('the tower follows the configured stack, top unit first as the panel stacks it', async () => {
  const page = await OpenLivePage({width: 360, scheme: 'dark', motion: 'reduce'});
  const settings = path.join(session.env.XDG_CONFIG_HOME, 'KORVANE', 'QVUSB_DEMO', 'initdata.bin');
  fs.mkdirSync(path.dirname(settings), {recursive: true});
  // The demo's settings record: blue on top, then clear, red, yellow and green;
  // the default pitches; one buzz.
  fs.writeFileSync(settings, Buffer.from([3, 4, 0, 1, 2, 59, 59, 1, 0, 0, 0, 0, 0, 0, 0, 0]));
  try {
    // The next state the page sees carries the new stack.
    await page.click(UnitButton('red', 'off'));
    await Seen(page, UnitButton('blue', 'steady'));
    const want = ['blue', 'clear', 'red', 'yellow', 'green'];
    assert.deepEqual(await page.$$eval('#tower .tier', (t) => t.map((e) => e.dataset.unit)), want);
    assert.deepEqual(await page.$$eval('fieldset[data-unit]', (f) => f.map((e) => e.dataset.unit)), want);
    await page.click(UnitButton('blue', 'steady'));
    await page.click(UnitButton('clear', 'off'));
    await Seen(page, '.tier[data-unit="blue"].on');
    await Seen(page, `${UnitButton('clear', 'off')}[aria-pressed="true"]`);
    await page.evaluate(() => Promise.all([...document.images].map((image) => image.decode())));
    const png = await page.screenshot({path: path.join(kOutDir, 'page-360-dark-five-units.png'), fullPage: true});
    for (const [unit, lit] of [['blue', true], ['clear', false]]) {
      const count = await CountColor(png, await TierBox(page, unit), kLitColor[unit]);
      assert.ok(lit ? count > 200 : count < 20, `${count} pixels of lit ${unit} in its tier`);
    }
  } finally {
    fs.rmSync(settings);
  }
  await page.close();
  CheckProblems();
});

test('a blinking unit goes dark and lit again with motion allowed, or once the box is ticked', async () => {
  for (const motion of ['no-preference', 'reduce']) {
    const page = await OpenLivePage({motion});
    for (const [unit, pattern] of [['red', 'steady'], ['green', 'pt1']]) {
      await page.click(UnitButton(unit, pattern));
      await Seen(page, `${UnitButton(unit, pattern)}[aria-pressed="true"]`);
    }
    assert.equal(await page.$eval('#animate', (e) => e.checked), motion !== 'reduce', motion);
    if (motion === 'reduce') {
      await Seen(page, '.tier[data-unit="green"].on.held');
      await page.click('#animate');
    }
    await Seen(page, '.tier[data-unit="green"]:not(.held)');
    await Seen(page, '.tier[data-unit="green"]:not(.on)');
    await Seen(page, '.tier[data-unit="green"].on');
    assert.doesNotMatch(await page.$eval('#tower', (e) => e.getAttribute('aria-label')), /without animation/, motion);
    // A steady unit never blinks.
    assert.equal(await page.$eval('.tier[data-unit="red"]', (e) => e.classList.contains('on')), true, motion);
    await page.close();
  }
  CheckProblems();
});

test('without a tower a change fails with a message, and works again once it is back', async () => {
  const page = await OpenLivePage({width: 360, scheme: 'dark'});
  const tower = session.procs.find((proc) => proc.spawnfile === kTower && proc.exitCode === null);
  const ended = new Promise((resolve) => tower.once('exit', resolve));
  tower.kill('SIGTERM');
  await ended;
  await page.click(UnitButton('red', 'pt3'));
  await WaitFor(async () => /^Red pt3 failed: no tower found\.$/.test(await page.$eval('#error', (e) => e.textContent)),
    'the error message');
  assert.equal(await page.$eval('#error', (e) => e.getAttribute('role')), 'status');
  await Seen(page, '#device[data-state="Undetected"]');
  assert.equal(await Pressed(page, 'red', 'pt3'), 'false');
  // The message is in sight however far down the control was.
  await Seen(page, '#error-dismiss:not([hidden])');
  const inSight = await page.$eval('#error', (e) => {
    const r = e.getBoundingClientRect();
    return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight;
  });
  assert.ok(inSight, 'the error is out of sight');
  await page.screenshot({path: path.join(kOutDir, 'page-360-dark-error.png')});
  assert.deepEqual(await Axe(page), []);
  await page.click('#error-dismiss');
  assert.equal(await page.$eval('#error', (e) => e.textContent), '');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'controls');

  await StartTower();
  const mark = session.towerLines.length;
  await page.click(UnitButton('red', 'pt3'));
  await WaitFor(() => TowerSaid(mark).includes(`light unit=${kUnitCode.red} code=${kLightCode.pt3}`),
    'red pt3 to reach the tower');
  await Seen(page, '#device[data-state="Online"]');
  assert.equal(await page.$eval('#error', (e) => e.textContent), '');
  await page.close();
  CheckProblems(/status of 503/);
});

test('the page says when the live view drops, and follows again after a restart', async () => {
  const page = await OpenLivePage();
  await StopServe();
  await Seen(page, '#live[data-state="disconnected"]');
  assert.match(await page.$eval('#live', (e) => e.textContent), /disconnected/);
  await StartServe();
  await Seen(page, '#live[data-state="connected"]', 40000);
  // The reconnected stream delivers changes again.
  const mark = session.towerLines.length;
  await page.click(UnitButton('yellow', 'pt4'));
  await WaitFor(() => TowerSaid(mark).includes(`light unit=${kUnitCode.yellow} code=${kLightCode.pt4}`),
    'yellow pt4 to reach the tower');
  await Seen(page, `${UnitButton('yellow', 'pt4')}[aria-pressed="true"]`);
  CheckProblems(/ERR_CONNECTION_REFUSED|Failed to load resource/);
  await page.close();
});

test('a token replaced while the page is open sends the page back to its link', async () => {
  const page = await OpenLivePage();
  await Run(kServe, ['--new-token']);
  await StopServe();
  await StartServe();
  // The stream's next attempt is refused: the page says why and how to go on.
  await Seen(page, '#no-token:not([hidden])', 40000);
  assert.match(await page.$eval('#no-token', (e) => e.innerText), /refused this page's token[\s\S]*qvusb-serve --print-url/);
  assert.equal(await page.evaluate(() => window.sessionStorage.getItem('qvusb-serve.token')), null);
  assert.equal(await page.$eval('#live', (e) => e.dataset.state), 'off');
  await page.close();
  CheckProblems(/ERR_CONNECTION_REFUSED|Failed to load resource/);
});
