// The tower as the server reports it: the drawn stack, the device and who
// changed what, the shared blink cycle, and what a screen reader hears.

import {$, Art, Element, PitchText, Title} from './dom.js';
import {BuildUnitControls, FillBuzzerForm, unitControls} from './controls.js';
import {Announce} from './messages.js';
import {IsBlinking, Rhythm, words} from './words.js';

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

const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

let state = null;
let towerKey = '';
// Tier elements of the drawn tower by unit.
const tiers = new Map();
// The shared blink cycle: its origin on the performance clock and the timer
// of its next edge (none while nothing blinks).
const blink = {origin: 0, timer: 0, running: false};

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

export function Apply(next) {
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

export function SetUpMotion() {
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
