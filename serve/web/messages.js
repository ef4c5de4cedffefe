// The page's two live regions: errors and announcements for screen readers.
//
// Errors stand in a live region that is always there (a region that appears
// with its text is not read out everywhere); the box around it shows only
// while it has text.

import {$} from './dom.js';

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

export function ShowError(text) {
  SayIn('error', text, () => { $('error-dismiss').hidden = false; });
}

export function ClearError() {
  SayIn('error', '');
  $('error-dismiss').hidden = true;
}

export function Announce(text) {
  SayIn('announce', text);
}
