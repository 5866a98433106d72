// The page in a room: the room's client, loaded only when a room is joined (gambolix.js imports
// it then; scripts/web.sh bundles it with npm's @nats-io/nats-core and @nats-io/jetstream). It
// does for the page what the desktop's NATS client and libcrypto do for the window
// (src/host/net/): the room's subject, stream and key from its code by HKDF-SHA256, each poll's
// input sealed with AES-256-GCM and signed with this run's Ed25519 key (WebCrypto) and
// published with an id the server tells retries apart by, and the room's stream followed from
// its first message, each message opened in the stream's order and handed to the program
// (room_bridge.js, web_room.cpp), which does the rest as the desktop does.
import { jwtAuthenticator, nkeys, wsconnect } from '@nats-io/nats-core';
import { DeliverPolicy, jetstream } from '@nats-io/jetstream';

const encoder = new TextEncoder();
const kDigits = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
const kSealVersion = 2, kSealKey = 32, kSealHead = 1 + kSealKey + 4, kSealTag = 16,
  kSealSignature = 64, kMostSealed = 8192;
// What a message's opening gave, as the program counts them (room_channel.h).
const kOk = 0, kMalformed = 1, kForged = 2, kImpostor = 4;

// Keys as NATS writes them (room_server.h, nats_keys.cpp): base32 of a kind's prefix, the 32
// bytes and a CRC-16 (XMODEM, little-endian).
const kBase32 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
function crc16(bytes) {
  let crc = 0;
  for (const b of bytes) {
    crc ^= b << 8;
    for (let i = 0; i < 8; i++) crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
  }
  return crc;
}
function base32(bytes) {
  let out = '', acc = 0, bits = 0;
  for (const b of bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 5) {
      out += kBase32[(acc >>> (bits - 5)) & 31];
      bits -= 5;
    }
    acc &= (1 << bits) - 1;
  }
  if (bits > 0) out += kBase32[(acc << (5 - bits)) & 31];
  return out;
}
function written(head, key) {
  const raw = new Uint8Array(head.length + key.length + 2);
  raw.set(head);
  raw.set(key, head.length);
  const crc = crc16(raw.subarray(0, head.length + key.length));
  raw[raw.length - 2] = crc & 0xff;
  raw[raw.length - 1] = crc >> 8;
  return base32(raw);
}
const kPrefixUser = 20 << 3, kPrefixAccount = 0, kPrefixSeed = 18 << 3;
const writtenSeed = (prefix, seed) =>
  written([kPrefixSeed | (prefix >> 5), (prefix & 31) << 3], seed);
const digest = async (text) =>
  new Uint8Array(await crypto.subtle.digest('SHA-256', encoder.encode(text)));
const base64Url = (bytes) =>
  btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

// The room's user token, signed by the door key: public on purpose, as room_server.h says.
async function userToken(userPublic) {
  const door = nkeys.fromSeed(encoder.encode(
    writtenSeed(kPrefixAccount, await digest('gambolix rooms door v1'))));
  const account = written([kPrefixAccount], await digest('gambolix rooms account v1'));
  const body = `"iat":${Math.floor(Date.now() / 1000)},"iss":${JSON.stringify(door.getPublicKey())},` +
    `"name":"room","sub":${JSON.stringify(userPublic)},` +
    `"nats":{"type":"user","version":2,"issuer_account":${JSON.stringify(account)}}`;
  const jti = base32(await digest(body));
  const signed = `${base64Url(encoder.encode('{"typ":"JWT","alg":"ed25519-nkey"}'))}.` +
    base64Url(encoder.encode(`{"jti":"${jti}",${body}}`));
  return `${signed}.${base64Url(door.sign(encoder.encode(signed)))}`;
}

// The code as typed, in its one written form; null when it is not a code.
export function normalCode(typed) {
  let chars = '';
  for (let c of typed.toUpperCase()) {
    if (c === '-' || c === ' ') continue;
    if (c === 'O') c = '0';
    if (c === 'I' || c === 'L') c = '1';
    if (!kDigits.includes(c)) return null;
    chars += c;
  }
  if (chars.length !== 24) return null;
  return chars.match(/.{4}/g).join('-');
}

async function hkdf(code, label, bits) {
  const ikm = await crypto.subtle.importKey('raw', encoder.encode(code), 'HKDF', false,
                                            ['deriveBits']);
  return new Uint8Array(await crypto.subtle.deriveBits(
    { name: 'HKDF', hash: 'SHA-256', salt: encoder.encode('gambolix room v1'),
      info: encoder.encode(label) }, ikm, bits));
}

// What the code gives (room_code.h): the room's user key pair on the server, whose public key is
// the room's name there, its subject and stream, and the key the messages are sealed with.
export async function roomKeys(code) {
  const seed = encoder.encode(writtenSeed(kPrefixUser, await hkdf(code, 'user', 256)));
  const name = nkeys.fromSeed(seed).getPublicKey();
  const raw = await hkdf(code, 'key', 256);
  const key = await crypto.subtle.importKey('raw', raw, 'AES-GCM', false, ['encrypt', 'decrypt']);
  return { name, subject: `gbx.${name}.in`, stream: name, seed, key };
}

// A participant's signing key (Ed25519) and its sender id, the first 8 bytes of the SHA-256 of
// its public half, as room_seal.h. `pair`: a key pair of the caller's (a known answer's); else a
// new one for this run, whose private half never leaves WebCrypto.
export async function participant(pair = null) {
  const keys = pair ||
    await crypto.subtle.generateKey({ name: 'Ed25519' }, false, ['sign', 'verify']);
  const publicKey = new Uint8Array(await crypto.subtle.exportKey('raw', keys.publicKey));
  return { privateKey: keys.privateKey, publicKey, id: await senderId(publicKey) };
}

async function senderId(publicKey) {
  return new Uint8Array(await crypto.subtle.digest('SHA-256', publicKey)).slice(0, 8);
}

function nonce(id, counter) {
  const iv = new Uint8Array(12);
  iv.set(id);
  new DataView(iv.buffer).setUint32(8, counter);
  return iv;
}

// version | sender's public key (32) | counter (4, big-endian) | ciphertext | tag | signature
// (64) of all before it: as room_seal.h. The plain text is bytes, given and taken as they are,
// as the desktop does: decoding them would change a message that is not UTF-8, and the
// participants would no longer read it alike.
export async function seal(keys, me, counter, plain) {
  const sealed = new Uint8Array(await crypto.subtle.encrypt(
    { name: 'AES-GCM', iv: nonce(me.id, counter), additionalData: encoder.encode(keys.subject) },
    keys.key, plain));
  const body = new Uint8Array(kSealHead + sealed.length);
  body[0] = kSealVersion;
  body.set(me.publicKey, 1);
  new DataView(body.buffer).setUint32(1 + kSealKey, counter);
  body.set(sealed, kSealHead);
  const signature = new Uint8Array(await crypto.subtle.sign('Ed25519', me.privateKey, body));
  const out = new Uint8Array(body.length + kSealSignature);
  out.set(body);
  out.set(signature, body.length);
  return out;
}

// The id the server tells retries apart by: the hex of the signature's first 16 bytes.
export function messageId(sealed) {
  return Array.from(sealed.subarray(sealed.length - kSealSignature, sealed.length - 48),
                    (b) => b.toString(16).padStart(2, '0')).join('');
}

export async function open(keys, wire) {
  if (wire.length < kSealHead + kSealTag + kSealSignature || wire.length > kMostSealed ||
      wire[0] !== kSealVersion)
    return { why: kMalformed };
  const view = new DataView(wire.buffer, wire.byteOffset, wire.byteLength);
  const publicKey = wire.slice(1, 1 + kSealKey);
  const id = await senderId(publicKey);
  const counter = view.getUint32(1 + kSealKey);
  const body = wire.subarray(0, wire.length - kSealSignature);
  let plain;
  try {
    plain = await crypto.subtle.decrypt(
      { name: 'AES-GCM', iv: nonce(id, counter), additionalData: encoder.encode(keys.subject) },
      keys.key, body.subarray(kSealHead));
  } catch {
    return { why: kForged };
  }
  // Sealed by one with the code; by the sender it names only if the signature is that sender's.
  let signed;
  try {
    const key = await crypto.subtle.importKey('raw', publicKey, { name: 'Ed25519' }, false,
                                              ['verify']);
    signed = await crypto.subtle.verify('Ed25519', key, wire.subarray(body.length), body);
  } catch {
    signed = false;
  }
  if (!signed) return { why: kImpostor };
  const ids = new DataView(id.buffer);
  return { why: kOk, senderHi: ids.getUint32(0), senderLo: ids.getUint32(4), counter,
           plain: new Uint8Array(plain) };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The server's time of a delivered message, in whole ms since 1970, from its reply subject's
// nanoseconds (as text: a number would lose the last digits).
function storedMs(m) {
  const tokens = m.reply.split('.');
  if (tokens.length === 9) tokens.splice(2, 0, '_', '');
  return Number(BigInt(tokens[9]) / 1000000n);
}

// The rooms' server the page's address names (&server=wss://HOST:PORT), or the page's own host:
// over wss from an https page (a public setup passes the page's WebSocket on to the server), ws
// from an http one. An https page reaches none but a wss:// server: the browser refuses the rest.
export function serverOf(params, page = location) {
  const https = page.protocol === 'https:';
  const server = params.get('server') || `${https ? 'wss' : 'ws'}://${page.host}`;
  if (!/^wss?:\/\/[^/?#\s]+(\/[^?#\s]*)?$/i.test(server))
    throw new Error(`the room's server ${server} is no ws:// or wss:// address`);
  if (https && !/^wss:/i.test(server))
    throw new Error(`an https page reaches a room's server over wss:// only, not ${server}`);
  return server;
}

// Joins the room the page's address names (#room=CODE or #watch=CODE, and &server=wss://... for
// another server than the page's own). `wake` ends the program's wait.
export async function join(params, { wake, say }) {
  const watching = !params.has('room');
  const code = normalCode(params.get('room') || params.get('watch') || '');
  if (!code) throw new Error('that is no room code');
  const server = serverOf(params);
  const keys = await roomKeys(code);
  say(`Joining the room on ${server}…`);
  // As the room's user: the server grants this connection the room's names alone. The servers a
  // cluster tells of are its own addresses, which a proxy in front of it does not pass on: the
  // page keeps to the one it was given.
  const token = await userToken(keys.name);
  const nc = await wsconnect({ servers: server, maxReconnectAttempts: -1, reconnectTimeWait: 250,
                               waitOnFirstConnect: true, pingInterval: 2000, maxPingOut: 2,
                               ignoreClusterUpdates: true,
                               authenticator: jwtAuthenticator(token, keys.seed),
                               inboxPrefix: `_INBOX.${keys.name}` });
  // The server's opener makes the room's stream when it is not there yet.
  for (;;) {
    let answer;
    try {
      answer = JSON.parse(new TextDecoder().decode(
        (await nc.request(`gbx.open.${keys.name}`, new Uint8Array(0), { timeout: 5000 })).data));
    } catch {
      answer = { error: 'the server opens no rooms now' };
    }
    if (!answer.error) break;
    say(`The room cannot be opened: ${answer.error}; trying again…`);
    await sleep(2000);
  }
  const js = jetstream(nc);
  const self = watching ? null : await participant();
  let counter = 0;
  let down = false;
  let waitingSince = 0;  // when the message at the head of the sending began to wait
  let sending = Promise.resolve();
  const opened = [];
  let opening = Promise.resolve();
  let next = 1;
  let iterator = null;

  (async () => {
    for await (const s of nc.status()) {
      if (s.type === 'disconnect') down = true;
      if (s.type === 'reconnect') {
        down = false;
        // The consumer starts again after the last message taken.
        if (iterator) iterator.stop();
      }
      wake();
    }
  })();
  (async () => {
    for (;;) {
      try {
        const consumer = await js.consumers.get(keys.stream, {
          deliver_policy: DeliverPolicy.StartSequence, opt_start_seq: next });
        // A pull lasts 30 s: a message stored while one pull ends and the next is asked for waits a
        // round trip, which a short pull would make happen every few seconds. The heartbeat of a
        // second tells a pull that has stopped from a quiet room.
        iterator = await consumer.consume({ expires: 30000, idle_heartbeat: 1000 });
        for await (const m of iterator) {
          if (m.seq < next) continue;
          next = m.seq + 1;
          const data = m.data.slice();
          const timeMs = storedMs(m);
          opening = opening.then(() => open(keys, data)).then((o) => {
            o.timeMs = timeMs;
            opened.push(o);
            wake();
          });
        }
      } catch {
        await sleep(250);
      }
    }
  })();

  globalThis.GxRoom = {
    self: self ? [new DataView(self.id.buffer).getUint32(0),
                  new DataView(self.id.buffer).getUint32(4)]
               : [0, 0],
    send(plain) {
      if (!self) return;
      const n = ++counter;
      sending = sending.then(async () => {
        const sealed = await seal(keys, self, n, plain);
        const id = messageId(sealed);
        waitingSince = performance.now();
        // The same message again, with the same id, until the server has it.
        for (;;) {
          try {
            await js.publish(keys.subject, sealed, { msgID: id, timeout: 2000 });
            break;
          } catch {
            wake();
            await sleep(200);
          }
        }
        waitingSince = 0;
      });
    },
    next: () => opened.shift() || null,
    lost: () => down || (waitingSince !== 0 && performance.now() - waitingSince > 1000),
  };
  // While the server cannot be reached, the picture says so (as the window's notice does).
  const lostBox = document.createElement('div');
  lostBox.id = 'room-lost';
  lostBox.textContent = 'Connection lost, retrying';
  lostBox.hidden = true;
  lostBox.style.cssText = 'position:absolute;left:50%;top:45%;transform:translate(-50%,-50%);' +
    'background:#112;color:#ddd;border:1px solid #779;padding:0.3em 0.8em;font:16px monospace;';
  document.getElementById('screen').appendChild(lostBox);
  setInterval(() => { lostBox.hidden = !globalThis.GxRoom.lost(); }, 250);
  say(watching ? 'Watching the room.' : 'In the room.');
  return true;
}
