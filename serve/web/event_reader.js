// Reads a text/event-stream response body by hand: an EventSource cannot send
// the Authorization header. Lines end at CR LF, LF or CR; comment lines (the
// server's keep-alives) are skipped; a line or an event longer than the limit
// ends the stream with an error rather than growing without bound.
'use strict';

(() => {
  class EventParser {
    constructor(maxChars) {
      this.maxChars_ = maxChars;
      this.buffer_ = '';
      this.skipLf_ = false;
      this.name_ = '';
      this.data_ = [];
      this.dataChars_ = 0;
    }

    // Takes the next piece of the stream's text; returns the events it
    // completes, each as [name, data].
    Push(piece) {
      // A CR ends its line at once; when it was the first half of a CR LF
      // split between pieces, the LF that follows ends nothing more.
      const text = this.skipLf_ && piece.startsWith('\n') ? piece.slice(1) : piece;
      if (piece === '') return [];
      this.skipLf_ = text.endsWith('\r');
      this.buffer_ += text.replace(/\r\n?/g, '\n');
      const events = [];
      let end;
      while ((end = this.buffer_.indexOf('\n')) >= 0) {
        const line = this.buffer_.slice(0, end);
        this.buffer_ = this.buffer_.slice(end + 1);
        this.Line_(line, events);
      }
      if (this.buffer_.length > this.maxChars_) throw new Error('event stream line too long');
      return events;
    }

    Line_(line, events) {
      if (line === '') {
        if (this.data_.length) events.push([this.name_ || 'message', this.data_.join('\n')]);
        this.name_ = '';
        this.data_ = [];
        this.dataChars_ = 0;
        return;
      }
      if (line.startsWith(':')) return;
      const colon = line.indexOf(':');
      const field = colon < 0 ? line : line.slice(0, colon);
      let value = colon < 0 ? '' : line.slice(colon + 1);
      if (value.startsWith(' ')) value = value.slice(1);
      if (field === 'event') {
        this.name_ = value;
      } else if (field === 'data') {
        this.dataChars_ += value.length + 1;
        if (this.dataChars_ > this.maxChars_) throw new Error('event stream event too long');
        this.data_.push(value);
      }
    }
  }

  // Calls onEvent(name, data) for each complete event until the stream ends.
  async function ReadEvents(reader, onEvent, maxChars) {
    const decoder = new TextDecoder();
    const parser = new EventParser(maxChars);
    for (;;) {
      const {value, done} = await reader.read();
      if (done) return;
      for (const [name, data] of parser.Push(decoder.decode(value, {stream: true}))) onEvent(name, data);
    }
  }

  globalThis.QvEventReader = {EventParser, ReadEvents};
})();
