// The page's controls built from the server's words: the pattern legend, the
// buzzer's form, the reset button and each unit's pattern buttons.

import {$, Element, PitchText, Title} from './dom.js';
import {ShowError} from './messages.js';
import {Change} from './server.js';
import {Rhythm, words} from './words.js';

let buzzerFormFilled = false;
// Each drawn unit's pattern buttons and the line that says who changed it.
export const unitControls = new Map();

// The light patterns explained from their rhythms.
export function BuildPatternLegend() {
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

export function BuildBuzzerForm() {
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
export function FillBuzzerForm(buzzer) {
  if (buzzerFormFilled) return;
  buzzerFormFilled = true;
  if (buzzer.pattern !== 'off' && words.buzzer_patterns.includes(buzzer.pattern)) {
    $('buzzer-pattern').value = buzzer.pattern;
  }
  if (Number.isInteger(buzzer.count)) $('buzzer-count').value = String(buzzer.count);
  if (words.pitches.includes(buzzer.pitch_a)) $('buzzer-pitch-a').value = buzzer.pitch_a;
  if (words.pitches.includes(buzzer.pitch_b)) $('buzzer-pitch-b').value = buzzer.pitch_b;
}

export function BuildUnitControls(unit) {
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
