// The live page of qvusb-serve: draws the tower as the server reports it, blinks
// each unit on one shared cycle, sends the panel's commands and follows every
// change through the event stream. Plain modules, no build step; the page's
// Content-Security-Policy allows nothing inline, so all wiring happens here.

import {$} from './dom.js';
import {BuildBuzzerForm, BuildPatternLegend} from './controls.js';
import {ClearError, ShowError} from './messages.js';
import {Api, Follow, kFirstRetryMs, kLastRetryMs, OnState, SetLive, SignIn, Sleep} from './server.js';
import {Apply, SetUpMotion} from './tower_view.js';
import {SetWords, words} from './words.js';

async function Start() {
  SetUpMotion();
  $('error-dismiss').addEventListener('click', () => {
    ClearError();
    $('controls').focus();
  });
  if (!SignIn()) return;
  OnState(Apply);
  $('app').hidden = false;
  SetLive('connecting');
  let retryMs = kFirstRetryMs;
  while (!words) {
    try {
      SetWords(await Api('GET', '/api/v1/words'));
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
