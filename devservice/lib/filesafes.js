'use strict';
// File safes kept in a data folder:
//   <data>/safes.json            the safes (metadata, members)
//   <data>/<safe_id>/...         the files of each safe, as plain files
//   <data>/.trash/<safe_id>/     what was moved to the trash
//   <data>/.tmp/                 uploads in progress
// A test may change the files directly, playing a second device: answers are
// read from disk, and what is derived from a whole safe (change marker, storage
// in use) is kept up to date by watching its folders (lib/safeindex.js).

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { Readable, Transform } = require('stream');
const { pipeline } = require('stream/promises');
const srp = require('./srp');
const { SafeIndex } = require('./safeindex');
const { STATUS, ok, fail, streamReply, headerUtf8, strictDecode, drain } = require('./http');

// The service always dates a member's access; safes set up without one get a far date.
const DEFAULT_EXPIRY = '2099-12-31 23:59:59+0000';

const SAFE_TYPES = ['PRIVATE', 'TEAMSAFE', 'MAIL_IN', 'INBOX'];
const SAFE_ID_RE = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;

function pad(n) {
  return String(n).padStart(2, '0');
}

// "yyyy-MM-dd HH:mm:ss+0000" in UTC. The last text is kept: a listing's
// times mostly fall in a few seconds.
let lastDate = { second: NaN, text: '' };
function serviceDate(ms) {
  const second = Math.floor(ms / 1000);
  if (second === lastDate.second) return lastDate.text;
  const d = new Date(ms);
  const text = `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())} ` +
    `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}+0000`;
  lastDate = { second, text };
  return text;
}

// One read buffer for all checksums (a new one per file cost more than the hashing).
const SUM_BUFFER = Buffer.allocUnsafe(1 << 20);

// Path parts; null when a part would leave the safe.
function splitPath(p) {
  const parts = String(p).split('/').filter((x) => x !== '');
  for (const part of parts) {
    if (part === '.' || part === '..' || part.includes('\0')) return null;
  }
  return parts;
}

function validName(name) {
  return typeof name === 'string' && name !== '' && name !== '.' && name !== '..' &&
    !name.includes('/') && !name.includes('\0');
}

// What a cached checksum stays valid for.
function sumStamp(st) {
  return `${st.size}:${st.mtimeMs}:${st.ino}:${st.ctimeMs}`;
}

function encryptedLength(n) {
  return (Math.floor(n / 16) + 1) * 16;
}

// Passes at most `limit` bytes on and drops the rest.
function limitStream(limit) {
  let seen = 0;
  return new Transform({
    transform(chunk, enc, cb) {
      const room = Math.max(0, limit - seen);
      seen += chunk.length;
      cb(null, room >= chunk.length ? chunk : chunk.subarray(0, room));
    },
  });
}

// XORs one byte at `pos` of the stream (used to spoil the padding on purpose).
function flipStream(pos, mask) {
  let seen = 0;
  return new Transform({
    transform(chunk, enc, cb) {
      if (pos >= seen && pos < seen + chunk.length) {
        chunk = Buffer.from(chunk);
        chunk[pos - seen] ^= mask;
      }
      seen += chunk.length;
      cb(null, chunk);
    },
  });
}

// Bodies up to this size are taken whole and written at once: for them a file
// stream's asynchronous open, writes and close and the pipeline's bookkeeping
// cost more than the bytes.
const WHOLE_BODY = 1 << 20;

function wholeBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(chunks.length === 1 ? chunks[0] : Buffer.concat(chunks)));
    req.on('error', reject);
    req.on('close', () => reject(new Error('aborted')));
  });
}

// Decrypts an upload's body into `tmp`: { plainSize, sum }.
async function receive(req, decipher, tmp) {
  const hash = crypto.createHash('sha256');
  const declared = req.headers['content-length'];
  if (declared !== undefined && /^\d+$/.test(declared) && Number(declared) <= WHOLE_BODY) {
    const body = await wholeBody(req);
    const plain = Buffer.concat([decipher.update(body), decipher.final()]);
    fs.writeFileSync(tmp, plain);
    return { plainSize: plain.length, sum: 'sha256:' + hash.update(plain).digest('hex') };
  }
  let plainSize = 0;
  const counter = new Transform({
    transform(chunk, enc, cb) {
      plainSize += chunk.length;
      hash.update(chunk);
      cb(null, chunk);
    },
  });
  const file = fs.createWriteStream(tmp, { highWaterMark: 1 << 20 });
  try {
    await pipeline(req, decipher, counter, file);
  } catch (e) {
    // The file may still be opening: removed before, it would come back.
    if (!file.closed) await new Promise((resolve) => file.once('close', resolve));
    throw e;
  }
  return { plainSize, sum: 'sha256:' + hash.digest('hex') };
}

class FileSafes {
  constructor(dataDir, options = {}) {
    this.dir = path.resolve(dataDir);
    this.metaFile = path.join(this.dir, 'safes.json');
    this.trashDir = path.join(this.dir, '.trash');
    this.tmpDir = path.join(this.dir, '.tmp');
    this.meta = [];
    this.metaStamp = null;
    this.sums = new Map();
    this.events = new Map(); // safe_id -> { fp, event, time }
    this.indexes = new Map(); // safe_id -> SafeIndex
    this.watch = options.watch !== false;
    this.note = options.note || (() => {});
    // Object ids are random, as a real service's are, and follow the object
    // (its inode and birth time) through renames on disk; they never say
    // anything about the path.
    this.idsByKey = new Map(); // "<safe>\0<dev>:<ino>:<birth>:<type>" -> id
    this.objects = new Map(); // id -> { safeId, rel, key }
    this.eventCounter = Date.now();
    // Upload files in progress: this process's tag and a count.
    this.tmpTag = `${process.pid}-${crypto.randomBytes(4).toString('hex')}`;
    this.tmpCount = 0;
    this.randomPool = Buffer.alloc(0);
    this.randomAt = 0;
    this.log = options.log || [];
    fs.mkdirSync(this.tmpDir, { recursive: true });
    fs.mkdirSync(this.trashDir, { recursive: true });
  }

  // Creates safes.json with one private safe per account when there is none.
  ensureDefaults(usernames) {
    if (fs.existsSync(this.metaFile)) return;
    const safes = usernames.map((u) => ({
      safe_id: `private-${u.replace(/[^A-Za-z0-9._-]/g, '_')}`,
      safe_type: 'PRIVATE',
      safe_name: 'Private',
      access: 'rcud',
      storage_quota: 10 * 1024 * 1024 * 1024,
      has_trash: true,
      role_type: 1,
      expiry_date: DEFAULT_EXPIRY,
      members: [u],
    }));
    this.writeMeta(safes);
  }

  // A private safe for an account that no safe names as member yet.
  ensurePrivate(username) {
    const list = this.loadMeta();
    if (list.some((s) => Array.isArray(s.members) && s.members.map((m) => String(m).toLowerCase()).includes(username))) return;
    this.putSafe({
      safe_id: `private-${username.replace(/[^A-Za-z0-9._-]/g, '_')}`, safe_type: 'PRIVATE', safe_name: 'Private',
      access: 'rcud', storage_quota: 10 * 1024 * 1024 * 1024, has_trash: true, role_type: 1, expiry_date: DEFAULT_EXPIRY,
      members: [username],
    });
  }

  writeMeta(safes) {
    const tmp = this.metaFile + '.tmp';
    fs.writeFileSync(tmp, JSON.stringify({ safes }, null, 2) + '\n');
    fs.renameSync(tmp, this.metaFile);
    this.metaStamp = null;
  }

  // Re-reads safes.json when it changed on disk.
  loadMeta() {
    let st;
    try {
      st = fs.statSync(this.metaFile);
    } catch (e) {
      this.meta = [];
      this.metaStamp = null;
      return this.meta;
    }
    const stamp = `${st.mtimeMs}:${st.size}:${st.ino}`;
    if (stamp === this.metaStamp) return this.meta;
    const json = JSON.parse(fs.readFileSync(this.metaFile, 'utf8'));
    const list = [];
    for (const s of json.safes || []) {
      if (typeof s.safe_id !== 'string' || !SAFE_ID_RE.test(s.safe_id)) {
        throw new Error(`safes.json: bad safe_id ${JSON.stringify(s.safe_id)}`);
      }
      list.push(Object.assign({
        safe_type: 'PRIVATE', safe_name: s.safe_id, access: 'rcud', storage_quota: 10 * 1024 * 1024 * 1024,
        has_trash: true, role_type: 1, expiry_date: DEFAULT_EXPIRY,
      }, s));
      fs.mkdirSync(path.join(this.dir, s.safe_id), { recursive: true });
    }
    this.meta = list;
    this.metaStamp = stamp;
    return list;
  }

  putSafe(spec) {
    if (!spec || typeof spec.safe_id !== 'string' || !SAFE_ID_RE.test(spec.safe_id)) {
      throw new Error('"safe_id" must be letters, digits, ".", "_" or "-"');
    }
    const list = this.loadMeta().filter((s) => s.safe_id !== spec.safe_id);
    const old = this.meta.find((s) => s.safe_id === spec.safe_id) || {};
    list.push(Object.assign({}, old, spec));
    this.writeMeta(list);
    this.loadMeta();
  }

  removeSafe(safeId, deleteFiles) {
    const list = this.loadMeta().filter((s) => s.safe_id !== safeId);
    this.writeMeta(list);
    if (deleteFiles && SAFE_ID_RE.test(safeId)) {
      fs.rmSync(path.join(this.dir, safeId), { recursive: true, force: true });
    }
    this.events.delete(safeId);
    this.dropIndex(safeId);
    this.loadMeta();
  }

  safesFor(username) {
    return this.loadMeta().filter((s) => !Array.isArray(s.members) || s.members.length === 0 ||
      s.members.map((m) => String(m).toLowerCase()).includes(username));
  }

  safeFor(username, safeId) {
    return this.safesFor(username).find((s) => s.safe_id === safeId) || null;
  }

  root(safeId) {
    return path.join(this.dir, safeId);
  }

  objectKey(safeId, entry) {
    const st = entry.st;
    return `${safeId}\0${st.dev}:${st.ino}:${Math.round(st.birthtimeMs * 1000)}:${entry.type}`;
  }

  // Random bytes drawn in batches (one draw per id cost more than the rest of an upload).
  randomBytes(n) {
    if (this.randomAt + n > this.randomPool.length) {
      this.randomPool = crypto.randomBytes(4096);
      this.randomAt = 0;
    }
    this.randomAt += n;
    return this.randomPool.subarray(this.randomAt - n, this.randomAt);
  }

  // The id of an object on disk; a new random one for an object never seen.
  idFor(safeId, entry) {
    const key = this.objectKey(safeId, entry);
    let id = this.idsByKey.get(key);
    if (!id) {
      do id = this.randomBytes(12).toString('base64url'); while (this.objects.has(id));
      this.idsByKey.set(key, id);
    }
    const known = this.objects.get(id);
    if (!known || known.rel !== entry.rel || known.key !== key || known.safeId !== safeId) {
      this.objects.set(id, { safeId, rel: entry.rel, key });
    }
    return id;
  }

  // Keeps an object's id when its content was replaced by a new file.
  carryId(safeId, id, entry) {
    const key = this.objectKey(safeId, entry);
    const old = this.objects.get(id);
    if (old) this.idsByKey.delete(old.key);
    this.idsByKey.set(key, id);
    this.objects.set(id, { safeId, rel: entry.rel, key });
  }

  // The id of the object at a path, or '' when there is none.
  objectId(safeId, relPath) {
    const entry = SAFE_ID_RE.test(safeId) && splitPath(relPath) !== null ? this.entry(safeId, relPath) : null;
    return entry ? this.idFor(safeId, entry) : '';
  }

  parseObjectId(id) {
    if (typeof id !== 'string' || !/^[A-Za-z0-9_-]+$/.test(id)) return null;
    const current = (known) => {
      if (!known) return null;
      const entry = this.entry(known.safeId, known.rel);
      return entry && this.objectKey(known.safeId, entry) === known.key ? { safeId: known.safeId, relPath: known.rel, entry } : null;
    };
    let found = current(this.objects.get(id));
    if (found) return found;
    // Moved on disk since it was last seen: look it up afresh.
    const known = this.objects.get(id);
    if (!known) return null;
    for (const e of this.walk(known.safeId)) this.idFor(known.safeId, e);
    found = current(this.objects.get(id));
    return found;
  }

  // Every object below `relPath` (itself included), parents before children.
  walk(safeId, relPath = '') {
    const out = [];
    const root = this.root(safeId);
    const visit = (rel) => {
      // The parts were checked (splitPath) or read from the disk: no joining needed.
      const abs = rel === '' ? root : `${root}/${rel}`;
      let st;
      try {
        st = fs.statSync(abs);
      } catch (e) {
        return;
      }
      if (st.isDirectory()) {
        out.push({ rel, type: 'd', size: 0, mtimeMs: st.mtimeMs, abs, st });
        let names;
        try {
          names = fs.readdirSync(abs).sort();
        } catch (e) {
          return;
        }
        for (const n of names) visit(rel === '' ? n : `${rel}/${n}`);
      } else if (st.isFile()) {
        out.push({ rel, type: 'f', size: st.size, mtimeMs: st.mtimeMs, abs, st });
      }
    };
    visit(relPath);
    return out;
  }

  checksum(entry) {
    if (entry.type !== 'f') return '';
    const key = entry.abs;
    const stamp = sumStamp(entry.st);
    const cached = this.sums.get(key);
    if (cached && cached.stamp === stamp) return cached.sum;
    const h = crypto.createHash('sha256');
    const fd = fs.openSync(entry.abs, 'r');
    try {
      let n;
      while ((n = fs.readSync(fd, SUM_BUFFER, 0, SUM_BUFFER.length, null)) > 0) h.update(SUM_BUFFER.subarray(0, n));
    } finally {
      fs.closeSync(fd);
    }
    const sum = 'sha256:' + h.digest('hex');
    this.sums.set(key, { stamp, sum });
    return sum;
  }

  record(safe, entry) {
    return {
      object_id: this.idFor(safe.safe_id, entry),
      path: entry.rel,
      size: entry.size,
      mtime: serviceDate(entry.mtimeMs),
      access: safe.access,
      type: entry.type,
      checksum: this.checksum(entry),
    };
  }

  entry(safeId, relPath) {
    const abs = relPath === '' ? this.root(safeId) : path.join(this.root(safeId), relPath);
    let st;
    try {
      st = fs.statSync(abs);
    } catch (e) {
      return null;
    }
    if (st.isDirectory()) return { rel: relPath, type: 'd', size: 0, mtimeMs: st.mtimeMs, abs, st };
    if (st.isFile()) return { rel: relPath, type: 'f', size: st.size, mtimeMs: st.mtimeMs, abs, st };
    return null;
  }

  // Lets the watchers report what changed on disk before now. A request may be
  // read before a change that preceded it is reported (both wait in the same
  // poll); this callback runs after that poll's reports.
  settle() {
    return new Promise((resolve) => setImmediate(resolve));
  }

  // The safe's index, up to date with the disk as far as reported.
  index(safeId) {
    let ix = this.indexes.get(safeId);
    if (!ix) {
      ix = new SafeIndex(this.root(safeId), { watch: this.watch, note: this.note });
      this.indexes.set(safeId, ix);
    }
    ix.refresh();
    return ix;
  }

  dropIndex(safeId) {
    const ix = this.indexes.get(safeId);
    if (ix) ix.close();
    this.indexes.delete(safeId);
  }

  // The safe's last-event marker: a new number whenever its content (paths,
  // types, sizes, times) changed, whoever changed it.
  lastEvent(safeId) {
    const fp = this.index(safeId).fingerprint;
    let ev = this.events.get(safeId);
    if (!ev || ev.fp !== fp) {
      ev = { fp, event: ++this.eventCounter, time: Date.now() };
      this.events.set(safeId, ev);
    }
    return ev;
  }

  // The service changed `rel` in the safe.
  changed(safeId, rel) {
    const ix = this.indexes.get(safeId);
    if (ix) ix.touch(rel);
    const ev = this.lastEvent(safeId);
    ev.event = ++this.eventCounter;
    ev.time = Date.now();
    this.record_('change', { safeId, event: ev.event });
  }

  record_(event, details) {
    this.log.push(Object.assign({ time: new Date().toISOString(), event }, details));
    if (this.log.length > 500) this.log.shift();
  }

  used(safeId) {
    return this.index(safeId).used;
  }

  describeSafe(safe) {
    const ev = this.lastEvent(safe.safe_id);
    return {
      safe_id: safe.safe_id,
      safe_type: safe.safe_type,
      safe_name: safe.safe_name,
      access: safe.access,
      storage_quota: safe.storage_quota,
      storage_used: this.used(safe.safe_id),
      expiry_date: safe.expiry_date,
      has_trash: !!safe.has_trash,
      root_folder_id: this.objectId(safe.safe_id, ''),
      role_type: safe.role_type,
      last_event: String(ev.event),
      last_mod: serviceDate(ev.time),
    };
  }

  // --- endpoints -----------------------------------------------------------

  async list(username) {
    await this.settle();
    return ok({ filesafes: this.safesFor(username).map((s) => this.describeSafe(s)) });
  }

  listing(username, safeId, req, query) {
    const safe = this.safeFor(username, safeId);
    if (!safe) return fail(STATUS.NOT_FOUND, `File safe '${safeId}' not found`);
    if (!safe.access.includes('r')) return fail(STATUS.ACCESS_DENIED, 'No read access');
    const raw = req.headers['x-object-path'];
    if (raw === undefined) return fail(STATUS.BAD_REQUEST, 'Missing X-Object-Path');
    const decoded = strictDecode(raw);
    const parts = decoded === null ? null : splitPath(decoded);
    if (parts === null) return fail(STATUS.BAD_REQUEST, 'X-Object-Path must be a percent-encoded path');
    const depthText = query.get('depth');
    const depth = depthText === null ? 0 : Number(depthText);
    if (!Number.isInteger(depth) || depth < 0) return fail(STATUS.BAD_REQUEST, 'Invalid depth');
    const type = query.get('type') || 'any';
    if (!['any', 'd', 'f'].includes(type)) return fail(STATUS.BAD_REQUEST, 'Invalid type');
    const rel = parts.join('/');
    const top = this.entry(safeId, rel);
    if (!top) return fail(STATUS.NOT_FOUND, `Folder '/${rel}' not found`);
    // The path of a file: that file alone, as it is now (a client checks an
    // object this way before it replaces or trashes it).
    if (top.type === 'f') {
      return ok({ filesafe_objects: type === 'd' ? [] : [this.record(safe, top)] });
    }
    const base = parts.length;
    const objects = [];
    for (const e of this.walk(safeId, rel)) {
      const level = (e.rel === '' ? 0 : e.rel.split('/').length) - base;
      if (depth > 0 && level > depth) continue;
      if (type !== 'any' && e.type !== type) continue;
      objects.push(this.record(safe, e));
    }
    return ok({ filesafe_objects: objects });
  }

  // Resolves an object id for a user: { safe, entry } or an error reply.
  resolve(username, id, wantType) {
    const parsed = this.parseObjectId(id);
    if (!parsed) return { error: fail(STATUS.NOT_FOUND, `Object '${id}' not found`) };
    const safe = this.safeFor(username, parsed.safeId);
    if (!safe) return { error: fail(STATUS.NOT_FOUND, `Object '${id}' not found`) };
    const entry = parsed.entry;
    if (!entry || (wantType && entry.type !== wantType)) {
      return { error: fail(STATUS.NOT_FOUND, `Object '${id}' not found`) };
    }
    return { safe, entry };
  }

  download(username, id, keyBytes, fault) {
    const r = this.resolve(username, id, 'f');
    if (r.error) return r.error;
    if (!r.safe.access.includes('r')) return fail(STATUS.ACCESS_DENIED, 'No read access');
    const iv = crypto.randomBytes(16);
    const size = r.entry.size;
    let length = encryptedLength(size);
    const cipher = crypto.createCipheriv('aes-256-cbc', srp.aesKey(keyBytes), iv);
    // Large reads and writes: the default 64 KiB and 16 KiB chunks make the
    // stand-in, not the client, the slow end of a loopback transfer.
    let stream = size === 0 ? Readable.from([])
      : fs.createReadStream(r.entry.abs, { start: 0, end: size - 1, highWaterMark: 1 << 20 });
    stream = stream.pipe(cipher);
    const sentIv = Buffer.from(iv);
    if (fault && fault.body === 'badpadding') {
      // Turn the last plain byte (the padding length) into 0, which no padding has.
      const padByte = 16 - (size % 16);
      if (length === 16) sentIv[15] ^= padByte;
      else stream = stream.pipe(flipStream(length - 17, padByte));
    }
    if (fault && fault.body === 'truncated') {
      length = Math.floor(length / 32) * 16;
      stream = stream.pipe(limitStream(length));
    }
    this.record_('download', { safeId: r.safe.safe_id, path: r.entry.rel, size });
    return streamReply(stream, length, { 'X-Transport-Iv': sentIv.toString('hex') });
  }

  // New file (objectId empty) or new version of an object.
  async upload(username, objectId, req, keyBytes) {
    const ivText = req.headers['x-transport-iv'];
    const fail_ = async (status, message) => {
      await drain(req);
      return fail(status, message);
    };
    if (typeof ivText !== 'string' || !/^[0-9a-fA-F]{32}$/.test(ivText)) {
      return fail_(STATUS.BAD_REQUEST, 'X-Transport-Iv must be 32 hex digits');
    }
    const name = strictDecode(req.headers['x-filename']);
    const destId = strictDecode(req.headers['x-destination']);
    if (!validName(name)) return fail_(STATUS.BAD_REQUEST, 'Missing, invalid or not percent-encoded X-Filename');
    if (typeof destId !== 'string' || destId === '') {
      return fail_(STATUS.BAD_REQUEST, 'Missing or not percent-encoded X-Destination');
    }

    let safe;
    let relPath;
    let oldSize = 0;
    if (objectId) {
      const r = this.resolve(username, objectId, 'f');
      if (r.error) {
        await drain(req);
        return r.error;
      }
      safe = r.safe;
      relPath = r.entry.rel;
      oldSize = r.entry.size;
      if (!safe.access.includes('u')) return fail_(STATUS.ACCESS_DENIED, 'No update access');
    } else {
      const d = this.resolve(username, destId, 'd');
      if (d.error) return fail_(STATUS.DEST_NOT_FOUND, `Destination '${destId}' not found`);
      safe = d.safe;
      if (!safe.access.includes('c')) return fail_(STATUS.ACCESS_DENIED, 'No create access');
      relPath = d.entry.rel === '' ? name : `${d.entry.rel}/${name}`;
      if (this.entry(safe.safe_id, relPath)) return fail_(STATUS.ALREADY_EXISTS, `'${relPath}' already exists`);
    }

    const tmp = path.join(this.tmpDir, `upload-${this.tmpTag}-${++this.tmpCount}`);
    const decipher = crypto.createDecipheriv('aes-256-cbc', srp.aesKey(keyBytes), Buffer.from(ivText, 'hex'));
    let plainSize;
    let sum;
    try {
      ({ plainSize, sum } = await receive(req, decipher, tmp));
    } catch (e) {
      fs.rmSync(tmp, { force: true });
      this.record_('uploadFailed', { safeId: safe.safe_id, path: relPath, reason: e.message });
      if (!req.readableEnded && !req.destroyed) await drain(req);
      return fail(STATUS.DECRYPTION_FAILED, 'Upload does not decrypt: ' + e.message);
    }
    await this.settle();
    if (this.used(safe.safe_id) - oldSize + plainSize > safe.storage_quota) {
      fs.rmSync(tmp, { force: true });
      this.record_('quotaExceeded', { safeId: safe.safe_id, path: relPath, size: plainSize });
      return fail(STATUS.QUOTA_EXCEEDED, 'Storage quota exceeded');
    }
    const target = path.join(this.root(safe.safe_id), relPath);
    try {
      if (objectId && !fs.statSync(target).isFile()) throw new Error('not a file');
      fs.renameSync(tmp, target);
    } catch (e) {
      fs.rmSync(tmp, { force: true });
      return fail(objectId ? STATUS.NOT_FOUND : STATUS.DEST_NOT_FOUND, `Cannot store '${relPath}': ${e.message}`);
    }
    const stored = this.entry(safe.safe_id, relPath);
    // The bytes were hashed as they arrived: no second read for the answer.
    if (stored && stored.type === 'f' && stored.size === plainSize) this.sums.set(stored.abs, { stamp: sumStamp(stored.st), sum });
    // A new version is the same object.
    if (objectId && stored) this.carryId(safe.safe_id, objectId, stored);
    this.changed(safe.safe_id, relPath);
    this.record_(objectId ? 'newVersion' : 'upload', {
      safeId: safe.safe_id, path: relPath, size: plainSize, checksum: sum,
      filename: name, destination: destId,
    });
    return ok({ filesafe_objects: [this.record(safe, stored)] });
  }

  createFolder(username, req) {
    const name = strictDecode(req.headers['x-foldername']);
    // Unlike the upload's, this X-Destination comes as plain UTF-8, not percent-encoded.
    const destId = headerUtf8(req, 'x-destination');
    if (!validName(name)) return fail(STATUS.BAD_REQUEST, 'Missing, invalid or not percent-encoded X-Foldername');
    if (!destId) return fail(STATUS.BAD_REQUEST, 'Missing X-Destination');
    const d = this.resolve(username, destId, 'd');
    if (d.error) return fail(STATUS.DEST_NOT_FOUND, `Destination '${destId}' not found`);
    if (!d.safe.access.includes('c')) return fail(STATUS.ACCESS_DENIED, 'No create access');
    const relPath = d.entry.rel === '' ? name : `${d.entry.rel}/${name}`;
    const existing = this.entry(d.safe.safe_id, relPath);
    if (existing && existing.type !== 'd') return fail(STATUS.ALREADY_EXISTS, `'${relPath}' is a file`);
    if (!existing) {
      fs.mkdirSync(path.join(this.root(d.safe.safe_id), relPath));
      this.changed(d.safe.safe_id, relPath);
      this.record_('createFolder', { safeId: d.safe.safe_id, path: relPath });
    }
    return ok({ filesafe_objects: [this.record(d.safe, this.entry(d.safe.safe_id, relPath))] });
  }

  trash(username, id, wantType, mode) {
    if (mode !== 'trash' && mode !== 'trashToPrivate') return fail(STATUS.BAD_REQUEST, `Invalid mode '${mode}'`);
    const r = this.resolve(username, id, wantType);
    if (r.error) return r.error;
    if (r.entry.rel === '') return fail(STATUS.BAD_REQUEST, 'The root folder cannot be deleted');
    if (mode === 'trash' && !r.safe.has_trash) return fail(STATUS.BAD_REQUEST, 'This file safe has no trash');
    if (!r.safe.access.includes('d')) return fail(STATUS.ACCESS_DENIED, 'No delete access');
    let trashSafe = r.safe.safe_id;
    if (mode === 'trashToPrivate') {
      const priv = this.safesFor(username).find((s) => s.safe_type === 'PRIVATE');
      if (priv) trashSafe = priv.safe_id;
    }
    const dir = path.join(this.trashDir, trashSafe);
    fs.mkdirSync(dir, { recursive: true });
    const dest = path.join(dir, `${Date.now()}-${crypto.randomBytes(3).toString('hex')}-${path.basename(r.entry.rel)}`);
    fs.renameSync(r.entry.abs, dest);
    this.changed(r.safe.safe_id, r.entry.rel);
    this.record_(wantType === 'd' ? 'trashFolder' : 'trashFile', {
      safeId: r.safe.safe_id, path: r.entry.rel, mode, trashedTo: path.relative(this.dir, dest),
    });
    return ok({});
  }
}

module.exports = { FileSafes, serviceDate, SAFE_TYPES, encryptedLength };
