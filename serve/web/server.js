// Talking to the server: the access token, the API's requests and their
// errors, and following every change through the event stream.

import {$} from './dom.js';
import {Announce, ClearError, ShowError} from './messages.js';

const kTokenKey = 'qvusb-serve.token';
// A token travels in a header: visible ASCII only, and never absurdly long.
const kTokenPattern = /^[\x21-\x7e]{1,1024}$/;
const kTokenRefused = 'The server refused this page\'s token: it may have been replaced (qvusb-serve --new-token).';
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
export const kFirstRetryMs = 1000;
export const kLastRetryMs = 30000;
// An event stream line or event longer than this is not from our server.
const kMaxEventChars = 1 << 20;
// The server sends a keep-alive every 25 s: a stream silent for longer than
// this has lost its server, even when no error says so.
const kSilenceMs = 60000;

let token = null;
let liveState = '';
// Where each state the server sends goes.
let applyState = () => {};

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

export function OnState(handler) {
  applyState = handler;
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

// Takes the token the page was opened with; without one the page says how
// to get it, and false is returned.
export function SignIn() {
  token = TakeToken();
  if (!token) ShowNoToken(null);
  return token !== null;
}

// --- Requests.

export async function Api(method, path, body) {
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
    ShowNoToken(kTokenRefused);
  }
  if (!response.ok) throw new ApiError(response.status, data);
  return data;
}

// Sends one change; the answer is the new state. A failure says why.
export async function Change(what, method, path, body) {
  try {
    applyState(await Api(method, path, body));
    ClearError();
  } catch (error) {
    if (error.status === 401) return;
    const field = error.field ? ` (${error.field})` : '';
    ShowError(`${what} failed${field}: ${error.message}.`);
    // The tower's state may be what changed: show the device status now.
    if (error.status === 409 || error.status === 503) {
      try {
        applyState(await Api('GET', '/api/v1/status'));
      } catch {
        // The error above says enough.
      }
    }
  }
}

// --- The event stream.

export function Sleep(ms) {
  return new Promise((resolve) => window.setTimeout(resolve, ms));
}

export async function Follow() {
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
        ShowNoToken(kTokenRefused);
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
        applyState(next);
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

export function SetLive(what, retryMs) {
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
