// The data set reader: the files of a set dropped on the page or opened with the file chooser, a
// zip, folders or loose files; the two come the same way from here on.
//
// A set is held to what the program reads of one: by the sizes its zip or the browser
// gives, before anything is read, and again while it is read. Nothing of it is kept until all
// of it has passed.
//  - A picture is two files (picture_file.cpp): NAME.tpc, five numbers, and NAME.PIC, a 7-byte
//    header and the data of a buffer of at most 16,384 four-byte elements (kMaxPictureElements,
//    64 KiB). Of a .PIC the program reads the header and 0xFFFF bytes at most; a DOS
//    end-of-file byte may follow them.
//  - The data file chessdat.dat (game_data.cpp) is 204 items, twelve texts, 64 shades and 64
//    pairs of codes, each at most 32,767 characters (ItemReader::kMaxItemChars) and its line end.
//  - The program names 44 pictures: the two squares; the twelve pieces on either shade, or on
//    none where the data file gives another (squares.cpp); the side panel's six (side_panel.cpp).
// Files of any other name are never opened, so they are left out unread.
const kPictureFileBytes = 7 + 0xFFFF + 1;
const kDataFileBytes = 204 * (32767 + 2);
const kSetBytes = kDataFileBytes + 44 * 2 * kPictureFileBytes;
// A set is 89 files at most; its folder zipped adds the folder and, on a Mac, a resource entry
// for each file. A thousand leaves room for what else a folder holds and keeps a listing quick.
const kMaxEntries = 1000;
// A zip's listing holds 46 bytes an entry, and its name, extra fields and comment: a megabyte
// is room for a thousand entries with long names.
const kListingBytes = 1 << 20;

// A set the page does not take, with the one line that says why.
export class Refusal extends Error {}

function count(n) {
  return n.toLocaleString('en');
}

export function sizeText(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  let v = bytes / 1024, unit = 0;
  while (v >= 1023.5 && unit < 3) { v /= 1024; ++unit; }
  return `${v < 9.95 ? v.toFixed(1) : Math.round(v)} ${['KiB', 'MiB', 'GiB', 'TiB'][unit]}`;
}

// `entries` is a count or, where the page stopped counting, null.
function tooMany(holder, entries) {
  const most = `the page takes (${count(kMaxEntries)})`;
  return new Refusal(entries === null ? `${holder} holds more entries than ${most}`
    : `${holder} holds ${count(entries)} entries, more than ${most}`);
}

function tooLarge(name, size, limit, what) {
  let [a, b] = [sizeText(size), sizeText(limit)];
  if (a === b) [a, b] = [`${count(size)} bytes`, `${count(limit)} bytes`];
  return new Refusal(`${name} is ${a}, larger than ${what} (${b})`);
}

// The most the program reads of a file of this name, and what such a file is; null for a name
// it never opens. The program finds its files by name in any case.
function limitOf(name) {
  const lower = name.toLowerCase();
  if (lower === 'chessdat.dat') return [kDataFileBytes, 'any data file'];
  if (/\.(pic|tpc)$/.test(lower)) return [kPictureFileBytes, 'any picture file'];
  return null;
}

// A path's last name (zips made on Windows may put backslashes between their folders).
function baseName(path) {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

// ---- zips ----
// Read by our own reader rather than a zip library's: it reads the end record and the listing
// before any entry (the entry count and the listing's size refused first), a zip a piece at a
// time from the file, and inflates an entry no further than the listing says, so that every
// refusal comes before the page holds more than a set.

// The zip's checksum, CRC-32.
const crcTable = Int32Array.from({ length: 256 }, (_, n) => {
  for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
  return n;
});

function crc32(bytes) {
  let c = -1;
  for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}

function u16(b, at) {
  return b[at] | b[at + 1] << 8;
}
function u32(b, at) {
  return (b[at] | b[at + 1] << 8 | b[at + 2] << 16) + b[at + 3] * 0x1000000;
}
function u64(b, at) {
  return u32(b, at) + u32(b, at + 4) * 0x100000000;
}

async function bytesOf(blob, from, to) {
  return new Uint8Array(await blob.slice(from, to).arrayBuffer());
}

// The entries of a zip, from its listing. The file is read a piece at a time: its end, its
// listing, and later the entries taken, so a zip of any size costs what is taken of it.
async function listZip(file) {
  const zip = file.name;
  const broken = (why) => new Refusal(`${zip} is not a whole zip file: ${why}`);
  const tail = await bytesOf(file, Math.max(0, file.size - (22 + 0xFFFF + 20)), file.size);
  let end = -1;
  for (let i = tail.length - 22; i >= 0 && end < 0; --i)
    if (u32(tail, i) === 0x06054b50 && i + 22 + u16(tail, i + 20) <= tail.length) end = i;
  if (end < 0) throw broken('it has no end record');
  let entries = u16(tail, end + 10);
  let size = u32(tail, end + 12);
  let at = u32(tail, end + 16);
  // A zip64 archive keeps its figures in a record of their own, which a locator just before
  // the end record points to.
  if (end >= 20 && u32(tail, end - 20) === 0x07064b50) {
    const from = u64(tail, end - 12);
    const record = from + 56 <= file.size ? await bytesOf(file, from, from + 56) : [];
    if (record.length < 56 || u32(record, 0) !== 0x06064b50)
      throw broken('its zip64 end record is missing');
    entries = u64(record, 32);
    size = u64(record, 40);
    at = u64(record, 48);
  }
  if (entries > kMaxEntries) throw tooMany(zip, entries);
  if (size > kListingBytes)
    throw tooLarge(`${zip}'s listing`, size, kListingBytes, 'the page reads');
  if (at + size > file.size) throw broken('its listing runs past its end');
  const listing = await bytesOf(file, at, at + size);
  const found = [];
  let p = 0;
  for (let n = 1; n <= entries; ++n) {
    const cut = broken(`its listing breaks off at entry ${n}`);
    if (p + 46 > listing.length || u32(listing, p) !== 0x02014b50) throw cut;
    const nameEnd = p + 46 + u16(listing, p + 28);
    const extraEnd = nameEnd + u16(listing, p + 30);
    const next = extraEnd + u16(listing, p + 32);
    if (next > listing.length) throw cut;
    const e = {
      path: new TextDecoder().decode(listing.subarray(p + 46, nameEnd)),
      flags: u16(listing, p + 8), method: u16(listing, p + 10), crc: u32(listing, p + 16),
      packed: u32(listing, p + 20), size: u32(listing, p + 24), local: u32(listing, p + 42),
    };
    // zip64: the figures too large for their fields follow in an extra field, in this order.
    const wide = ['size', 'packed', 'local'].filter((k) => e[k] === 0xFFFFFFFF);
    if (wide.length > 0) {
      const extra = extraField(listing.subarray(nameEnd, extraEnd), 0x0001);
      if (!extra || extra.length < 8 * wide.length) throw broken(`${e.path} has no zip64 sizes`);
      wide.forEach((k, i) => { e[k] = u64(extra, 8 * i); });
    }
    found.push(zipEntry(file, e, broken));
    p = next;
  }
  if (p !== listing.length)
    throw broken(`its listing holds more than the ${count(entries)} entries its end counts`);
  return found;
}

function extraField(bytes, id) {
  for (let p = 0; p + 4 <= bytes.length; p += 4 + u16(bytes, p + 2))
    if (u16(bytes, p) === id) return bytes.subarray(p + 4, p + 4 + u16(bytes, p + 2));
  return null;
}

// An entry of a zip: stored or deflated, inflated by the browser's own decompressor.
function zipEntry(file, e, broken) {
  let refusal = null;
  if (e.flags & 1) refusal = `${e.path} is encrypted, which the page cannot read`;
  else if (e.method !== 0 && e.method !== 8)
    refusal = `${e.path} uses a compression the page cannot read (method ${e.method})`;
  else if (e.method === 0 && e.packed !== e.size)
    refusal = broken(`${e.path}'s sizes disagree`).message;
  return {
    path: e.path, size: e.size, folder: /[/\\]$/.test(e.path), refusal,
    read: async () => {
      const head = await bytesOf(file, e.local, e.local + 30);
      if (head.length < 30 || u32(head, 0) !== 0x04034b50)
        throw broken(`${e.path} has no header`);
      const from = e.local + 30 + u16(head, 26) + u16(head, 28);
      if (from + e.packed > file.size) throw broken(`${e.path} runs past its end`);
      const out = new Uint8Array(e.size);
      let got = e.packed;
      if (e.method === 0) out.set(await bytesOf(file, from, from + e.packed));
      else got = await inflate(file, from, e.packed, out, e.path, broken);
      if (got < e.size)
        throw broken(`${e.path} holds ${count(got)} of its ${count(e.size)} bytes`);
      if (crc32(out) !== e.crc) throw broken(`${e.path} does not match its checksum`);
      return out;
    },
  };
}

// Inflates `length` bytes of `file` from `from` into `out`, sized as the zip says, and stops
// as soon as the output would pass it. The browser's decompressor turns each piece written
// into its output at once, however little is read, so the pieces are cut to the room left:
// deflate's output is at most 1,032 times its input, and a piece of 1 KiB gives 1 MiB at most.
async function inflate(file, from, length, out, name, broken) {
  const stream = new DecompressionStream('deflate-raw');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let got = 0, stopped = false, readError = null;
  /* eslint-disable no-unmodified-loop-condition -- `stopped` is set by the reads below, between
     this feed's awaits */
  const feed = (async () => {
    for (let at = 0; at < length && !stopped;) {
      const block = await bytesOf(file, from + at, from + Math.min(length, at + 65536))
        .catch((e) => { readError = e; throw e; });
      for (let i = 0; i < block.length && !stopped;) {
        const piece = Math.min(65536, Math.max(1024, Math.ceil((out.length - got + 1) / 1032)));
        await writer.write(block.subarray(i, i + piece));
        i += piece;
      }
      at += block.length;
    }
    if (!stopped) await writer.close();
  })().catch((e) => {
    /* eslint-enable no-unmodified-loop-condition */
    // A file that cannot be read ends the stream, so that the reads below end too.
    writer.abort(e).catch(() => {});
  });
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (got + value.length > out.length) {
        stopped = true;
        reader.cancel().catch(() => {});
        throw new Refusal(`${name} inflates to more than its zip says (${sizeText(out.length)})`);
      }
      out.set(value, got);
      got += value.length;
    }
  } catch (e) {
    await feed;
    if (e instanceof Refusal) throw e;
    if (readError) throw readError;
    throw broken(`${name}'s compressed data is broken`);
  }
  await feed;
  return got;
}

function looseEntry(file, path) {
  return {
    path, size: file.size, folder: false, refusal: null,
    read: async () => {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (bytes.length !== file.size) throw new Refusal(`${path} changed while it was read`);
      return bytes;
    },
  };
}

// A dropped folder's entries, its folders' included, up to one past the most the page takes.
async function listFolder(folder, path, found, say) {
  const top = path.split('/')[0];
  const reader = folder.createReader();
  for (;;) {
    const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
    if (batch.length === 0) return;
    for (const entry of batch) {
      if (found.length > kMaxEntries) return;
      const at = `${path}/${entry.name}`;
      if (entry.isDirectory) {
        found.push({ path: `${at}/`, folder: true });
        await listFolder(entry, at, found, say);
      } else if (entry.isFile) {
        found.push(looseEntry(await new Promise((ok, fail) => entry.file(ok, fail)), at));
      }
    }
    say(`Reading ${top}: ${count(found.length)} entries found`);
  }
}

// What was dropped, as the browser hands it over during the drop: folders and files as
// entries, or loose files. `name` names the set when it is one folder or file, and `unnamed`
// says what it is otherwise.
export function dropped(transfer) {
  const entries = [...(transfer.items || [])]
    .map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter((e) => e);
  const files = [...transfer.files];
  const one = entries.length === 1 ? entries[0].name : files.length === 1 ? files[0].name : null;
  return { entries, files, name: one, unnamed: 'the drop' };
}

// What was chosen with the file chooser: a folder's files, each with its path from the folder
// chosen (webkitRelativePath), or loose files.
export function chosen(fileList) {
  const files = [...fileList];
  const top = files.length > 0 ? files[0].webkitRelativePath.split('/')[0] : '';
  const one = top !== '' ? top : files.length === 1 ? files[0].name : null;
  return { entries: [], files, name: one, folder: top !== '', unnamed: 'the set chosen' };
}

// Loose files, or a chosen folder's files under their paths, listed as a dropped folder's are:
// each folder on their paths once, before its first file.
function listFiles(files, found) {
  const folders = new Set();
  for (const f of files) {
    if (found.length > kMaxEntries) return;
    const path = f.webkitRelativePath || f.name;
    for (let at = path.indexOf('/'); at >= 0; at = path.indexOf('/', at + 1)) {
      const folder = path.slice(0, at + 1);
      if (!folders.has(folder)) {
        folders.add(folder);
        found.push({ path: folder, folder: true });
      }
    }
    found.push(looseEntry(f, path));
  }
}

// The entries of a drop: a zip's when a zip was dropped alone, else the files and the files
// of the folders.
async function listDrop({ entries, files, name, folder: chosenFolder, unnamed }, say) {
  const folder = chosenFolder || (entries.length === 1 && entries[0].isDirectory);
  if (name !== null && /\.zip$/i.test(name) && !folder) {
    say(`Reading ${name}`);
    return listZip(files[0]);
  }
  const found = [];
  if (entries.length === 0) listFiles(files, found);
  for (const entry of entries) {
    if (found.length > kMaxEntries) break;
    if (entry.isDirectory) {
      found.push({ path: `${entry.name}/`, folder: true });
      await listFolder(entry, entry.name, found, say);
    } else {
      found.push(looseEntry(await new Promise((ok, fail) => entry.file(ok, fail)), entry.name));
    }
  }
  if (found.length > kMaxEntries) throw tooMany(name ?? capital(unnamed), null);
  return found;
}

function capital(text) {
  return text[0].toUpperCase() + text.slice(1);
}

// The files the program would read, each held to what it reads of such a file, before any is
// read; the others are left out.
function choose(what, What, listed) {
  const taken = [];
  const paths = new Map();
  let total = 0;
  for (const entry of listed) {
    if (entry.folder || entry.path.startsWith('__MACOSX/')) continue;
    const base = baseName(entry.path);
    if (base === '') throw new Refusal(`${What} holds an entry with no name`);
    if (base === '.' || base === '..' || base.includes('\0'))
      throw new Refusal(`${What} holds ${JSON.stringify(entry.path)}, which is not a file name`);
    const limit = limitOf(base);
    if (!limit) continue;
    if (paths.has(base))
      throw new Refusal(`${What} holds ${base} twice (${paths.get(base)} and ${entry.path})`);
    paths.set(base, entry.path);
    if (entry.refusal) throw new Refusal(entry.refusal);
    if (entry.size > limit[0]) throw tooLarge(entry.path, entry.size, ...limit);
    total += entry.size;
    taken.push({ ...entry, base });
  }
  if (taken.length === 0) {
    const kinds = 'chessdat.dat, .PIC and .tpc files';
    throw new Refusal(listed.length === 1 && listed[0].path === what
      ? `${what} is not a file the game reads (${kinds})`
      : `${What} holds no file the game reads (${kinds})`);
  }
  if (total > kSetBytes) {
    throw new Refusal(`${What} holds ${sizeText(total)} of pictures and data, ` +
                      `more than any data set (${sizeText(kSetBytes)})`);
  }
  return taken;
}

// The files of a set dropped or chosen as [name, bytes] pairs, and how many were left out, with each step
// told to `say`.
export async function readDrop(drop, say) {
  const listed = await listDrop(drop, say);
  const what = drop.name ?? drop.unnamed;
  const taken = choose(what, drop.name ?? capital(drop.unnamed), listed);
  const files = [];
  for (const entry of taken) {
    say(`Reading ${what}: ${files.length} of ${taken.length} files`);
    try {
      files.push([entry.base, await entry.read()]);
    } catch (e) {
      if (e instanceof Refusal) throw e;
      throw new Refusal(`${entry.path} could not be read (${e.message})`);
    }
  }
  const others = listed.filter((e) => !e.folder && !e.path.startsWith('__MACOSX/'));
  return { files, left: others.length - files.length };
}

