// When a unit in a light pattern is lit, from the pattern's rhythm as the
// server gives it ({period_ms, on: [[from, to], ...]}), on one cycle that
// every unit shares; and when the next change comes, so that the page wakes
// only at edges.
'use strict';

(() => {
  // A rhythm lit over its whole period never changes.
  function IsBlinking(rhythm) {
    if (!rhythm) return false;
    const [first] = rhythm.on;
    return !(rhythm.on.length === 1 && first[0] <= 0 && first[1] >= rhythm.period_ms);
  }

  function LitAt(rhythm, t) {
    if (!rhythm) return false;
    const phase = t % rhythm.period_ms;
    return rhythm.on.some(([from, to]) => phase >= from && phase < to);
  }

  // The first time after t at which LitAt may change.
  function NextEdge(rhythm, t) {
    const phase = t % rhythm.period_ms;
    let next = rhythm.period_ms;
    for (const [from, to] of rhythm.on) {
      for (const edge of [from, to]) {
        if (edge > phase && edge < next) next = edge;
      }
    }
    return t - phase + next;
  }

  globalThis.QvBlinkRhythm = {IsBlinking, LitAt, NextEdge};
})();
