// The web room's calls into the page (an Emscripten JavaScript library): whether this run is in a
// room, and the room's client (room.js, globalThis.GxRoom) for the program's room host.
mergeInto(LibraryManager.library, {
  gx_room_wait__sig: 'i',
  gx_room_wait: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Gx.roomReady().then(function (inRoom) { wakeUp(inRoom ? 1 : 0); });
    });
  },
  gx_room_self: function (out) {
    HEAPU32[out >> 2] = GxRoom.self[0];
    HEAPU32[(out >> 2) + 1] = GxRoom.self[1];
  },
  gx_room_send: function (text, length) {
    GxRoom.send(HEAPU8.slice(text, text + length));
  },
  // The next opened message: its fields into meta (why, sender's high and low halves, counter,
  // the server's time in ms), its text's bytes as they are into buf; their length, or -1 when
  // none waits.
  gx_room_next: function (meta, buf, capacity) {
    const m = GxRoom.next();
    if (!m) return -1;
    const f = meta >> 3;
    HEAPF64[f] = m.why;
    HEAPF64[f + 1] = m.senderHi || 0;
    HEAPF64[f + 2] = m.senderLo || 0;
    HEAPF64[f + 3] = m.counter || 0;
    HEAPF64[f + 4] = m.timeMs;
    const text = m.plain || new Uint8Array(0);
    if (text.length > capacity) {
      HEAPF64[f] = 1;  // too long: malformed
      return 0;
    }
    HEAPU8.set(text, buf);
    return text.length;
  },
  gx_room_lost: function () {
    return GxRoom.lost() ? 1 : 0;
  },
});
