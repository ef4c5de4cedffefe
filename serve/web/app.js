// The live page of qvusb-serve: draws the tower as the server reports it, blinks
// each unit on one shared cycle, sends the panel's commands and follows every
// change through the event stream. Plain script, no build step; the page's
// Content-Security-Policy allows nothing inline, so all wiring happens here.
'use strict';

(() => {
  const kTokenKey = 'qvusb-serve.token';
  // A token travels in a header: visible ASCII only, and never absurdly long.
  const kTokenPattern = /^[\x21-\x7e]{1,1024}$/;
  // Unlit and lit tier pictures by color, as the panel draws them.
  const kTierArt = {
    red: ['bitmap_146', 'bitmap_144'],
    yellow: ['bitmap_148', 'bitmap_147'],
    green: ['bitmap_150', 'bitmap_149'],
    blue: ['bitmap_162', 'bitmap_161'],
    clear: ['bitmap_163', 'bitmap_164'],
  };
  const kCapArt = 'bitmap_143';
  const kBaseArt = 'bitmap_151';
  const kDeviceText = {
    Online: 'Online',
    Undetected: 'Undetected: no tower found',
    Busy: 'Busy: another program holds the tower',
    ERROR: 'Error: the tower does not answer',
    unknown: 'not known yet',
  };
  const kSourceText = {http: 'HTTP', mqtt: 'MQTT'};
  const kStatusText = {
    400: 'the server refused the request',
    401: 'the access token was refused',
    403: 'the server refused this page',
    409: 'the tower is in use by another program; close it and try again',
    413: 'the request is too large',
    415: 'the server wants JSON',
    429: 'too many commands at once; wait a moment and try again',
    503: 'no tower or no device library',
  };
  // Reconnection waits for the event stream, doubled after each failure.
  const kFirstRetryMs = 1000;
  const kLastRetryMs = 30000;
  // An event stream line or event longer than this is not from our server.
  const kMaxEventChars = 1 << 20;
  // The server sends a keep-alive every 25 s: a stream silent for longer than
  // this has lost its server, even when no error says so.
  const kSilenceMs = 60000;

  const $ = (id) => document.getElementById(id);
  const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

  let token = null;
  let words = null;
  let state = null;
  let towerKey = '';
  let buzzerFormFilled = false;
  let liveState = '';
  // Tier elements of the drawn tower by unit, and each unit's controls.
  const tiers = new Map();
  const unitControls = new Map();
  // The shared blink cycle: its origin on the performance clock and the timer
  // of its next edge (none while nothing blinks).
  const blink = {origin: 0, timer: 0, running: false};

  class ApiError extends Error {
    constructor(status, body) {
      // A device error carries a short word in `error` and the sentence in
      // `message`; a refused request has its sentence in `error`.
      const said = (key) => (body && typeof body[key] === 'string' ? body[key] : '');
      super(said('message') || said('error') || kStatusText[status]
        || (status ? `HTTP status ${status}` : 'the server cannot be reached'));
      this.status = status;
      this.field = body && typeof body.field === 'string' ? body.field : '';
    }
  }

  // --- The token: from the fragment into this tab's storage, out of the address bar.

  function TakeToken() {
    const match = /(?:^|&)token=([^&]*)/.exec(window.location.hash.slice(1));
    if (match) {
      window.history.replaceState(null, '', window.location.pathname + window.location.search);
      let given = '';
      try {
        given = decodeURIComponent(match[1]);
      } catch {
        given = '';
      }
      if (kTokenPattern.test(given)) {
        window.sessionStorage.setItem(kTokenKey, given);
      } else {
        window.sessionStorage.removeItem(kTokenKey);
        return null;
      }
    }
    const kept = window.sessionStorage.getItem(kTokenKey);
    return kept && kTokenPattern.test(kept) ? kept : null;
  }

  function ShowNoToken(reason) {
    window.sessionStorage.removeItem(kTokenKey);
    token = null;
    if (reason) $('no-token-reason').textContent = reason;
    $('no-token').hidden = false;
    $('app').hidden = true;
    SetLive('off');
  }

  // --- Talking to the server.

  async function Api(method, path, body) {
    const init = {method, headers: {Authorization: `Bearer ${token}`}, cache: 'no-store', redirect: 'error'};
    if (body !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch {
      throw new ApiError(0, null);
    }
    let data = null;
    try {
      data = await response.json();
    } catch {
      data = null;
    }
    if (response.status === 401) {
      ShowNoToken('The server refused this page\'s token: it may have been replaced (qvusb-serve --new-token).');
    }
    if (!response.ok) throw new ApiError(response.status, data);
    return data;
  }

  // Errors stand in a live region that is always there (a region that appears
  // with its text is not read out everywhere); the box around it shows only
  // while it has text.
  // A live region is emptied before it gets its text, so that the same
  // message twice is announced twice; a newer message or a clearing cancels
  // one still on its way.
  const liveTimers = new Map();
  function SayIn(id, text, then) {
    const region = $(id);
    window.clearTimeout(liveTimers.get(id));
    region.textContent = '';
    if (!text) return;
    liveTimers.set(id, window.setTimeout(() => {
      region.textContent = text;
      if (then) then();
    }, 50));
  }

  function ShowError(text) {
    SayIn('error', text, () => { $('error-dismiss').hidden = false; });
  }

  function ClearError() {
    SayIn('error', '');
    $('error-dismiss').hidden = true;
  }

  function Announce(text) {
    SayIn('announce', text);
  }

  // Sends one change; the answer is the new state. A failure says why.
  async function Change(what, method, path, body) {
    try {
      Apply(await Api(method, path, body));
      ClearError();
    } catch (error) {
      if (error.status === 401) return;
      const field = error.field ? ` (${error.field})` : '';
      ShowError(`${what} failed${field}: ${error.message}.`);
      // The tower's state may be what changed: show the device status now.
      if (error.status === 409 || error.status === 503) {
        try {
          Apply(await Api('GET', '/api/v1/status'));
        } catch {
          // The error above says enough.
        }
      }
    }
  }

  // --- The event stream.

  function Sleep(ms) {
    return new Promise((resolve) => window.setTimeout(resolve, ms));
  }

  async function Follow() {
    let retryMs = kFirstRetryMs;
    while (token) {
      const abort = new AbortController();
      let watchdog = 0;
      const rearm = () => {
        window.clearTimeout(watchdog);
        watchdog = window.setTimeout(() => abort.abort(), kSilenceMs);
      };
      try {
        rearm();
        const response = await fetch('/api/v1/events', {
          headers: {Authorization: `Bearer ${token}`, Accept: 'text/event-stream'},
          cache: 'no-store',
          redirect: 'error',
          signal: abort.signal,
        });
        if (response.status === 401) {
          window.clearTimeout(watchdog);
          ShowNoToken('The server refused this page\'s token: it may have been replaced (qvusb-serve --new-token).');
          return;
        }
        if (!response.ok || !response.body) throw new ApiError(response.status, null);
        const body = response.body.getReader();
        const reader = {
          read: async () => {
            const chunk = await body.read();
            rearm();
            return chunk;
          },
        };
        await QvEventReader.ReadEvents(reader, (name, data) => {
          if (name !== 'state') return;
          let next;
          try {
            next = JSON.parse(data);
          } catch {
            return;
          }
          retryMs = kFirstRetryMs;
          SetLive('connected');
          Apply(next);
        }, kMaxEventChars);
      } catch {
        // Dropped, refused or silent: wait and try again below.
      }
      window.clearTimeout(watchdog);
      abort.abort();
      if (!token) return;
      SetLive('disconnected', retryMs);
      await Sleep(retryMs);
      retryMs = Math.min(retryMs * 2, kLastRetryMs);
    }
  }

  function SetLive(what, retryMs) {
    const badge = $('live');
    badge.dataset.state = what;
    const text = {
      connecting: 'connecting…',
      connected: 'following changes',
      disconnected: `disconnected, trying again in ${Math.round((retryMs || 0) / 1000)} s`,
      off: 'off',
    }[what];
    badge.textContent = text;
    document.body.classList.toggle('stale', what === 'disconnected');
    if (what !== liveState && (what === 'disconnected' || liveState === 'disconnected')) {
      Announce(what === 'disconnected' ? 'Live view disconnected: what you see may be out of date.'
        : 'Live view connected again.');
    }
    liveState = what;
  }

  // --- Building the page from the server's words.

  function Element(tag, props, ...children) {
    const element = document.createElement(tag);
    for (const [key, value] of Object.entries(props || {})) {
      if (key === 'class') element.className = value;
      else if (key === 'text') element.textContent = value;
      else if (key.startsWith('data-') || key.startsWith('aria-')) element.setAttribute(key, value);
      else element[key] = value;
    }
    element.append(...children);
    return element;
  }

  function Title(word) {
    return word.charAt(0).toUpperCase() + word.slice(1);
  }

  function PitchText(pitch) {
    return /^[0-9.]+$/.test(pitch) ? `${pitch} Hz` : pitch;
  }

  // The light patterns explained from their rhythms.
  function BuildPatternLegend() {
    const legend = $('pattern-legend');
    for (const pattern of words.light_patterns) {
      const rhythm = Rhythm(pattern);
      let text = 'unlit';
      if (rhythm && !QvBlinkRhythm.IsBlinking(rhythm)) text = 'lit all the time';
      else if (rhythm) {
        const spans = rhythm.on.map(([from, to]) => `${from}–${to} ms`).join(' and ');
        text = `lit ${spans} of every ${rhythm.period_ms} ms`;
      }
      legend.append(Element('div', {}, Element('dt', {text: pattern}), Element('dd', {text})));
    }
  }

  function BuildBuzzerForm() {
    const patterns = $('buzzer-pattern');
    for (const pattern of words.buzzer_patterns) {
      // Off is the stop button's.
      if (pattern !== 'off') patterns.append(Element('option', {value: pattern, text: pattern}));
    }
    for (const id of ['buzzer-pitch-a', 'buzzer-pitch-b']) {
      const select = $(id);
      for (const pitch of words.pitches) select.append(Element('option', {value: pitch, text: PitchText(pitch)}));
    }
    const count = $('buzzer-count');
    count.max = String(words.max_count);
    $('count-hint').textContent = `0 to ${words.max_count}; 0 sounds until stopped`;

    $('buzzer-form').addEventListener('submit', (event) => {
      event.preventDefault();
      const text = count.value.trim();
      const value = /^[0-9]{1,3}$/.test(text) ? Number(text) : -1;
      if (value < 0 || value > words.max_count) {
        count.setAttribute('aria-invalid', 'true');
        ShowError(`Count must be a whole number from 0 to ${words.max_count}.`);
        count.focus();
        return;
      }
      count.removeAttribute('aria-invalid');
      Change('Starting the buzzer', 'PUT', '/api/v1/buzzer', {
        pattern: patterns.value,
        count: value,
        pitch_a: $('buzzer-pitch-a').value,
        pitch_b: $('buzzer-pitch-b').value,
      });
    });
    $('buzzer-stop').addEventListener('click', () => {
      Change('Stopping the buzzer', 'PUT', '/api/v1/buzzer', {
        pattern: 'off',
        count: 0,
        pitch_a: $('buzzer-pitch-a').value,
        pitch_b: $('buzzer-pitch-b').value,
      });
    });
    $('reset').addEventListener('click', () => Change('Reset', 'POST', '/api/v1/reset', {}));
  }

  // The buzzer's form starts from what the tower was last told; later changes
  // show beside it and leave what the user is typing alone.
  function FillBuzzerForm(buzzer) {
    if (buzzerFormFilled) return;
    buzzerFormFilled = true;
    if (buzzer.pattern !== 'off' && words.buzzer_patterns.includes(buzzer.pattern)) {
      $('buzzer-pattern').value = buzzer.pattern;
    }
    if (Number.isInteger(buzzer.count)) $('buzzer-count').value = String(buzzer.count);
    if (words.pitches.includes(buzzer.pitch_a)) $('buzzer-pitch-a').value = buzzer.pitch_a;
    if (words.pitches.includes(buzzer.pitch_b)) $('buzzer-pitch-b').value = buzzer.pitch_b;
  }

  function Art(name, className) {
    return Element('img', {src: `/art/${name}.svg`, alt: '', class: className, draggable: false});
  }

  // The configured stack, bottom first, drawn top down under the cap and over
  // the base; the controls follow the same order.
  function BuildTower(units) {
    const tower = $('tower');
    tiers.clear();
    unitControls.clear();
    tower.replaceChildren(Art(kCapArt, 'cap'));
    const list = $('units');
    list.replaceChildren();
    for (const unit of [...units].reverse()) {
      const [unlit, lit] = kTierArt[unit];
      const tier = Element('div', {class: 'tier', 'data-unit': unit}, Art(unlit, 'unlit'), Art(lit, 'lit'));
      tower.append(tier);
      tiers.set(unit, tier);
      list.append(BuildUnitControls(unit));
    }
    tower.append(Art(kBaseArt, 'base'));
    if (!units.length) list.append(Element('p', {text: 'No units are configured: the tower has only its buzzer.'}));
  }

  function BuildUnitControls(unit) {
    const buttons = new Map();
    const row = Element('div', {class: 'patterns'});
    for (const pattern of words.light_patterns) {
      const button = Element('button', {type: 'button', 'aria-pressed': 'false', 'data-pattern': pattern},
        Element('span', {class: 'visually-hidden', text: `${Title(unit)} `}), pattern);
      button.addEventListener('click', () => {
        Change(`${Title(unit)} ${pattern}`, 'PUT', `/api/v1/lights/${encodeURIComponent(unit)}`, {pattern});
      });
      buttons.set(pattern, button);
      row.append(button);
    }
    const changed = Element('span', {class: 'who'});
    unitControls.set(unit, {buttons, changed});
    return Element('fieldset', {class: 'unit', 'data-unit': unit},
      Element('legend', {}, Element('span', {class: `swatch swatch-${unit}`}), Title(unit)),
      row, Element('p', {class: 'changed'}, changed));
  }

  // --- Showing a state.

  function Who(entry) {
    if (!entry || !entry.changed_at) return 'not changed through this server yet';
    const when = new Date(entry.changed_at);
    if (Number.isNaN(when.getTime())) return '';
    const sameDay = when.toDateString() === new Date().toDateString();
    const time = sameDay ? when.toLocaleTimeString() : when.toLocaleString();
    const source = kSourceText[entry.source] || entry.source || 'unknown source';
    const peer = entry.peer ? ` from ${entry.peer}` : '';
    return `set ${time} over ${source}${peer}`;
  }

  function BuzzerText(buzzer) {
    if (!buzzer || buzzer.pattern === 'off') return 'off';
    const times = buzzer.count > 0 ? `${buzzer.count} ${buzzer.count === 1 ? 'time' : 'times'}` : 'until stopped';
    return `${buzzer.pattern}, ${times}, pitches ${PitchText(buzzer.pitch_a)} / ${PitchText(buzzer.pitch_b)}`;
  }

  function PatternOf(unit) {
    const light = state && state.lights && state.lights[unit];
    return light && typeof light.pattern === 'string' ? light.pattern : 'off';
  }

  function Rhythm(pattern) {
    return pattern !== 'off' && Object.hasOwn(words.light_rhythms, pattern) ? words.light_rhythms[pattern] : null;
  }

  function IsBlinking(pattern) {
    return QvBlinkRhythm.IsBlinking(Rhythm(pattern));
  }

  function Describe(unit) {
    const pattern = PatternOf(unit);
    if (pattern === 'off' || !Rhythm(pattern)) return `${unit} off`;
    if (!IsBlinking(pattern)) return `${unit} lit steadily`;
    return `${unit} blinking in ${pattern}`;
  }

  function DescribeTower() {
    const units = [...tiers.keys()];
    if (!units.length) return 'Signal tower with no units configured.';
    const animate = $('animate').checked;
    const anyBlinking = units.some((unit) => IsBlinking(PatternOf(unit)));
    const still = anyBlinking && !animate ? ' Blinking units are drawn lit, without animation.' : '';
    return `Signal tower, top to bottom: ${units.map(Describe).join('; ')}. Buzzer: ${BuzzerText(state.buzzer)}.${still}`;
  }

  function Apply(next) {
    if (!next || typeof next !== 'object' || !next.lights) return;
    const before = state;
    state = next;

    const device = Object.hasOwn(kDeviceText, next.device) ? next.device : 'unknown';
    $('device').dataset.state = device;
    $('device').textContent = kDeviceText[device];

    const units = (next.tower && Array.isArray(next.tower.units) ? next.tower.units : [])
      .filter((unit, i, all) => Object.hasOwn(kTierArt, unit) && words.units.includes(unit) && all.indexOf(unit) === i);
    const key = units.join(',');
    if (key !== towerKey) {
      towerKey = key;
      BuildTower(units);
    }
    for (const [unit, controls] of unitControls) {
      const pattern = PatternOf(unit);
      for (const [word, button] of controls.buttons) button.setAttribute('aria-pressed', String(word === pattern));
      controls.changed.textContent = Who(next.lights[unit]);
    }
    $('buzzer-now').textContent = BuzzerText(next.buzzer);
    $('buzzer-changed').textContent = next.buzzer ? `(${Who(next.buzzer)})` : '';
    if (next.buzzer) FillBuzzerForm(next.buzzer);

    RestartBlinkIfIdle();
    Draw();
    $('tower').setAttribute('aria-label', DescribeTower());
    if (before) AnnounceChanges(before, next);
  }

  function AnnounceChanges(before, next) {
    const said = [];
    if (before.device !== next.device) said.push(`Device ${kDeviceText[next.device] || next.device}`);
    for (const unit of tiers.keys()) {
      const was = before.lights[unit];
      const now = next.lights[unit];
      if (now && (!was || was.pattern !== now.pattern || was.changed_at !== now.changed_at)) {
        said.push(`${Title(unit)} ${now.pattern}`);
      }
    }
    const was = before.buzzer;
    const now = next.buzzer;
    if (now && (!was || was.changed_at !== now.changed_at || was.pattern !== now.pattern)) {
      said.push(`Buzzer ${BuzzerText(now)}`);
    }
    if (said.length) Announce(`${said.join('. ')}.`);
  }

  // --- The blink cycle: one origin for every unit, so that units in the same
  // pattern blink together and the cycle restarts when the first unit starts
  // blinking, as on the panel.

  function RestartBlinkIfIdle() {
    const blinking = [...tiers.keys()].some((unit) => IsBlinking(PatternOf(unit)));
    if (blinking && !blink.running) blink.origin = performance.now();
    blink.running = blinking;
  }

  function Draw() {
    window.clearTimeout(blink.timer);
    blink.timer = 0;
    const animate = $('animate').checked;
    const t = performance.now() - blink.origin;
    let next = Infinity;
    for (const [unit, tier] of tiers) {
      const pattern = PatternOf(unit);
      const blinking = IsBlinking(pattern);
      const held = blinking && !animate;
      tier.classList.toggle('on', held || QvBlinkRhythm.LitAt(Rhythm(pattern), t));
      tier.classList.toggle('held', held);
      tier.dataset.pattern = pattern;
      if (blinking && animate) next = Math.min(next, QvBlinkRhythm.NextEdge(Rhythm(pattern), t));
    }
    if (next !== Infinity) blink.timer = window.setTimeout(Draw, Math.max(0, next - t));
  }

  function SetUpMotion() {
    const animate = $('animate');
    const follow = () => {
      animate.checked = !reducedMotion.matches;
      ShowMotionNote();
    };
    follow();
    reducedMotion.addEventListener('change', () => {
      follow();
      Redraw();
    });
    animate.addEventListener('change', () => {
      ShowMotionNote();
      Redraw();
    });
  }

  function ShowMotionNote() {
    $('motion-note').textContent = $('animate').checked
      ? 'Units blink in their patterns on a shared one-second cycle.'
      : 'Blinking units are drawn lit and marked with their pattern.';
  }

  function Redraw() {
    if (!words || !state) return;
    Draw();
    $('tower').setAttribute('aria-label', DescribeTower());
  }

  // --- Start.

  async function Start() {
    SetUpMotion();
    $('error-dismiss').addEventListener('click', () => {
      ClearError();
      $('controls').focus();
    });
    token = TakeToken();
    if (!token) {
      ShowNoToken(null);
      return;
    }
    $('app').hidden = false;
    SetLive('connecting');
    let retryMs = kFirstRetryMs;
    while (!words) {
      try {
        words = await Api('GET', '/api/v1/words');
      } catch (error) {
        if (error.status === 401) return;
        ShowError(`Loading the page's words failed: ${error.message}. Trying again in ${retryMs / 1000} s.`);
        await Sleep(retryMs);
        retryMs = Math.min(retryMs * 2, kLastRetryMs);
      }
    }
    ClearError();
    BuildPatternLegend();
    BuildBuzzerForm();
    try {
      Apply(await Api('GET', '/api/v1/status'));
    } catch (error) {
      if (error.status === 401) return;
      ShowError(`Reading the status failed: ${error.message}.`);
    }
    Follow();
  }

  Start();
})();
