// The server's words (units, light and buzzer patterns, pitches, the lights'
// rhythms), loaded once when the page starts.

export let words = null;

export function SetWords(loaded) {
  words = loaded;
}

export function Rhythm(pattern) {
  return pattern !== 'off' && Object.hasOwn(words.light_rhythms, pattern) ? words.light_rhythms[pattern] : null;
}

export function IsBlinking(pattern) {
  return QvBlinkRhythm.IsBlinking(Rhythm(pattern));
}
