#!/usr/bin/env node
'use strict';
// Self-check of the stand-in service: starts it on a free port, logs in with
// SRP-6a and an SMS code, then with the Kestrix value that login set up, lists
// the safes, uploads and downloads a file, and tries a few failure paths.
// The client side here is written on its own, not shared with the service.
//
//   node devservice/selftest.js [--certs DIR]
//
// Without --certs it makes certificates in a temporary folder.

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const { USER_KEY_ITERATIONS } = require('./lib/accounts');

// ---------------------------------------------------------------- SRP client

const N_HEX =
  'EEAF0AB9ADB38DD69C33F80AFA8FC5E86072618775FF3C0B9EA2314C9C256576D674DF7496EA81D3383B4813D692C6E0E0D5D8E250B98BE48E495C1D6089DAD15DC7D7B46154D6B6CE8EF4AD69B15D4982559B297BCF1885C529F566660E57EC68EDBC3C05726CC02FD4CBF4976EAA9AFD5138FE8376435B9FC61D2FC0EB06E3';

class Big {
  static parse(text) {
    const m = /^-?[0-9a-fA-F]*/.exec(text || '');
    const digits = m[0].replace('-', '');
    return digits ? BigInt('0x' + digits) : 0n;
  }

  // Library hex text, lower-cased, one leading 0 dropped when the length is odd.
  static hex(n) {
    if (n === 0n) return '';
    let t = n.toString(16);
    if (t.length % 2) t = '0' + t;
    return t;
  }

  static bytes(n) {
    return Buffer.from(Big.hex(n), 'hex');
  }

  static fromBytes(b) {
    return b.length ? BigInt('0x' + b.toString('hex')) : 0n;
  }

  static powMod(b, e, m) {
    let r = 1n;
    b %= m;
    while (e > 0n) {
      if (e & 1n) r = (r * b) % m;
      b = (b * b) % m;
      e >>= 1n;
    }
    return r;
  }

  static mod(a, m) {
    return ((a % m) + m) % m;
  }
}

class SrpClient {
  constructor(user, password) {
    this.I = user.toLowerCase();
    this.P = password;
    this.N = Big.parse(N_HEX);
    this.g = 2n;
    this.k = 3n;
    this.a = Big.fromBytes(crypto.randomBytes(32));
  }

  digest(...parts) {
    const h = crypto.createHash('sha256');
    for (const p of parts) h.update(typeof p === 'bigint' ? Big.bytes(p) : p);
    return h.digest();
  }

  pubA() {
    this.A = Big.powMod(this.g, this.a, this.N);
    return Big.hex(this.A);
  }

  setSalt(t) { this.s = Big.parse(t); }

  setB(t) { this.B = Big.parse(t); }

  keyBytes() {
    const x = Big.fromBytes(this.digest(this.s, this.digest(Buffer.from(`${this.I}:${this.P}`, 'utf8'))));
    const u = Big.fromBytes(this.digest(this.A, this.B));
    const t2 = (Big.powMod(this.g, x, this.N) * this.k) % this.N;
    const base = Big.mod(this.B - t2, this.N);
    const e = (this.a + (u * x) % this.N) % this.N;
    const S = Big.powMod(base, e, this.N);
    this.K = Big.fromBytes(this.digest(S));
    return Big.bytes(this.K);
  }

  m1() {
    const hN = this.digest(Big.bytes(this.N));
    const hg = this.digest(Buffer.from([2]));
    const x = Buffer.alloc(32);
    for (let i = 0; i < 32; i++) x[i] = hN[i] ^ hg[i];
    this.M1 = Big.fromBytes(this.digest(x, this.digest(Buffer.from(this.I, 'utf8')), this.s, this.A, this.B, this.K));
    return Big.hex(this.M1);
  }

  checkM2(text) {
    return Big.parse(text) === Big.fromBytes(this.digest(this.A, this.M1, this.K));
  }

  key32() {
    const k = Buffer.alloc(32);
    Big.bytes(this.K).copy(k);
    return k;
  }

  enc(data, offset) {
    const iv = Buffer.from(Big.hex(this.A).substr(offset, 32), 'hex');
    const c = crypto.createCipheriv('aes-256-cbc', this.key32(), iv);
    return Buffer.concat([c.update(data), c.final()]).toString('hex');
  }

  userKey(iterations = USER_KEY_ITERATIONS, ivAt = 32) {
    const derived = crypto.pbkdf2Sync(Buffer.from(this.P, 'utf8'), Big.bytes(this.s), iterations, 32, 'sha256');
    return this.enc(derived, ivAt);
  }

  encryptDeviceName(name) { return this.enc(Buffer.from(name, 'utf8'), 64); }

  encryptTan(text) { return this.enc(Buffer.from(text, 'utf8'), 0); }

  tanProof(hexText) {
    return crypto.createHmac('sha256', Big.bytes(this.K)).update(Buffer.from(hexText, 'hex')).digest('hex');
  }
}

// --------------------------------------------------------------- HTTP client

class Client {
  constructor(port, ca) {
    this.port = port;
    this.agent = new https.Agent({ ca, keepAlive: true, minVersion: 'TLSv1.2', maxVersion: 'TLSv1.2' });
    this.cookie = null;
    this.xsrf = null;
  }

  // chunked: the body goes in two pieces without a length.
  request(method, p, { body, headers = {}, raw = false, chunked = false } = {}) {
    return new Promise((resolve, reject) => {
      const h = Object.assign({ Accept: 'application/json' }, headers);
      if (this.cookie) h.Cookie = this.cookie;
      if (this.xsrf) h['X-XSRF-TOKEN'] = this.xsrf;
      let data = null;
      if (body !== undefined) {
        data = Buffer.isBuffer(body) ? body : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
        if (!h['Content-Type']) h['Content-Type'] = 'application/json';
        if (!chunked) h['Content-Length'] = String(data.length);
      }
      const req = https.request({ host: '127.0.0.1', port: this.port, method, path: p, headers: h, agent: this.agent,
        servername: 'localhost' }, (res) => {
        const chunks = [];
        res.on('error', reject);
        res.on('aborted', () => reject(new Error('reply aborted')));
        res.on('close', () => { if (!res.complete) reject(new Error('reply incomplete')); });
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          for (const sc of res.headers['set-cookie'] || []) {
            const m = /^JSESSIONID=([^;]*)/.exec(sc);
            if (m) this.cookie = `JSESSIONID=${m[1]}`;
          }
          const buf = Buffer.concat(chunks);
          let env = null;
          if (!raw) {
            try { env = JSON.parse(buf.toString('utf8')); } catch (e) { env = null; }
          }
          resolve({ http: res.statusCode, headers: res.headers, body: buf, env });
        });
      });
      req.on('error', reject);
      if (data && chunked) {
        req.write(data.subarray(0, data.length >> 1));
        req.write(data.subarray(data.length >> 1));
      } else if (data) {
        req.write(data);
      }
      req.end();
    });
  }

  async login(user, password, { tan, method, kestrix, device = 'selftest-device', userKeyIterations, userKeyIvAt } = {}) {
    const L = '/api/sync/1/auth/login';
    const srp = new SrpClient(user, password);
    let r = await this.request('POST', L, { body: { step: 'CREATE_SESSION', deviceIdentifier: device, client: 'SYNC', version: '1.1.0' } });
    assert.strictEqual(r.env.status, 0, 'CREATE_SESSION');
    r = await this.request('POST', L, { body: { step: 'IDENTIFY_USER', username: user.toLowerCase(), a: srp.pubA() } });
    assert.strictEqual(r.env.data.loginState, 'IDENTIFIED');
    srp.setB(r.env.data.b);
    srp.setSalt(r.env.data.salt);
    srp.keyBytes();
    r = await this.request('POST', L, { body: { step: 'VERIFY_M1', m1: srp.m1() } });
    if (r.env.status !== 0) return { failed: r.env, srp };
    assert.ok(srp.checkM2(r.env.data.m2), 'service proof M2');
    const state = r.env.data.loginState;
    const result = { srp, verify: r.env.data };
    let kestrixValue = null;
    const body = { userKey: srp.userKey(userKeyIterations, userKeyIvAt) };
    if (state === 'PRE_AUTHENTICATED_SELECT_2FA_METHOD') {
      r = await this.request('POST', L, { body: { step: 'SELECT_2FA_METHOD', used2faMethod: method } });
      assert.strictEqual(r.env.status, 0, 'SELECT_2FA_METHOD ' + JSON.stringify(r.env));
      result.challenge = r.env.data.code;
      let tanText;
      if (method === 'kestrix') {
        kestrixValue = srp.tanProof(kestrix);
        tanText = kestrixValue;
      } else {
        kestrixValue = srp.tanProof(Buffer.from(tan, 'latin1').toString('hex').toUpperCase());
        tanText = tan.toUpperCase();
        body.initKestrix = true;
      }
      body.step = 'CONCLUDE_WITH_KEY_AND_TAN';
      body.deviceName = srp.encryptDeviceName('Selftest Machine');
      body.tan = srp.encryptTan(tanText);
    } else {
      assert.strictEqual(state, 'PRE_AUTHENTICATED');
      body.step = 'CONCLUDE_WITH_KEY';
    }
    r = await this.request('POST', L, { body });
    result.conclude = r.env;
    if (!r.env.data || r.env.data.loginState !== 'LOGGED_IN') return result;
    r = await this.request('GET', '/api/sync/1/account/xsrfToken');
    assert.strictEqual(r.env.status, 0);
    assert.ok(r.env.message.length > 0, 'token in "message"');
    this.xsrf = r.env.message;
    this.key = srp.key32();
    result.loggedIn = true;
    result.kestrixValue = kestrixValue;
    return result;
  }

  // spoil: a bad padding, always. The padding length (1..16) is flipped to
  // 129..144 through the block before it (the IV for a one-block body);
  // flipping the last byte itself would garble the block and leave a valid
  // padding about once in 256.
  async upload(p, plain, headers, { chunked = false, spoil = false } = {}) {
    const iv = crypto.randomBytes(16);
    const c = crypto.createCipheriv('aes-256-cbc', this.key, iv);
    const body = Buffer.concat([c.update(plain), c.final()]);
    if (spoil && body.length > 16) body[body.length - 17] ^= 0x80;
    else if (spoil) iv[15] ^= 0x80;
    return this.request('POST', p, { body, chunked, headers: Object.assign({
      'Content-Type': 'application/octet-stream', 'X-Transport-Iv': iv.toString('hex') }, headers) });
  }

  async download(id) {
    const r = await this.request('GET', `/api/sync/1/files/file/${id}`, { raw: true });
    if (r.http !== 200 || !/^[0-9a-f]{32}$/.test(r.headers['x-transport-iv'] || '')) return { r };
    const d = crypto.createDecipheriv('aes-256-cbc', this.key, Buffer.from(r.headers['x-transport-iv'], 'hex'));
    try {
      return { r, plain: Buffer.concat([d.update(r.body), d.final()]) };
    } catch (e) {
      return { r, error: e };
    }
  }

  control(method, p, body) {
    const save = [this.cookie, this.xsrf];
    this.cookie = null;
    this.xsrf = null;
    return this.request(method, `/__control/${p}`, { body }).then((r) => {
      [this.cookie, this.xsrf] = save;
      assert.strictEqual(r.http, 200, `control ${p}: ${r.body}`);
      return r.env;
    });
  }
}

// ---------------------------------------------------------------- the checks

function startService(certs, data, accounts) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(__dirname, 'server.js'), '--port', '0', '--certs', certs,
      '--data', data, '--accounts', accounts, '--exit-with-stdin', '--quiet'], { stdio: ['pipe', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (c) => {
      out += c;
      const m = /listening on 127\.0\.0\.1:(\d+)\n/.exec(out);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`service ended early (${code})`)));
  });
}

// What another device may do to a safe's folder on disk, one row a step:
// [what, the change, whether the safe's content changed]. Works below "disk";
// `outside` is a path beside the safe.
function diskChanges(at, outside) {
  const old = new Date('2001-02-03T04:05:06Z');
  return [
    ['nothing', () => {}, false],
    ['new folders with a file', () => { fs.mkdirSync(at('disk/a/b'), { recursive: true }); fs.writeFileSync(at('disk/a/b/c.txt'), 'c'); }, true],
    ['a file in a folder made just before', () => fs.writeFileSync(at('disk/a/b/d.txt'), 'dd'), true],
    ['appended', () => fs.appendFileSync(at('disk/a/b/c.txt'), 'more'), true],
    ['same size, other time', () => fs.utimesSync(at('disk/a/b/c.txt'), old, old), true],
    ['a folder renamed', () => fs.renameSync(at('disk/a'), at('disk/a2')), true],
    ['a file in the renamed folder', () => fs.writeFileSync(at('disk/a2/b/e.txt'), 'eee'), true],
    ['a folder\'s time alone', () => fs.utimesSync(at('disk/a2/b'), old, old), true],
    ['a file replaced by a folder', () => { fs.rmSync(at('disk/a2/b/d.txt')); fs.mkdirSync(at('disk/a2/b/d.txt')); }, true],
    ['a file in that folder', () => fs.writeFileSync(at('disk/a2/b/d.txt/f.txt'), 'ffff'), true],
    ['a folder replaced by a file', () => { fs.rmSync(at('disk/a2/b'), { recursive: true }); fs.writeFileSync(at('disk/a2/b'), 'bbbbbb'); }, true],
    ['a folder moved in from outside', () => {
      fs.mkdirSync(path.join(outside, 'x'), { recursive: true });
      fs.writeFileSync(path.join(outside, 'x/y.txt'), 'yyyyyyy');
      fs.renameSync(outside, at('disk/outside'));
    }, true],
    ['a change inside it', () => fs.appendFileSync(at('disk/outside/x/y.txt'), '!'), true],
    ['a file removed', () => fs.rmSync(at('disk/a2/b')), true],
    ['nothing again', () => {}, false],
    ['the whole tree removed', () => fs.rmSync(at('disk'), { recursive: true }), true],
  ];
}

let passed = 0;

async function main() {
  let certs = null;
  for (let i = 2; i < process.argv.length; i++) if (process.argv[i] === '--certs') certs = process.argv[++i];
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'devservice-selftest-'));
  if (!certs) {
    certs = path.join(tmp, 'certs');
    execFileSync('bash', [path.join(__dirname, '..', 'scripts', 'devservice-certs.sh'), certs]);
  }
  const data = path.join(tmp, 'data');
  const accounts = path.join(tmp, 'accounts.json');
  fs.writeFileSync(accounts, JSON.stringify({ accounts: [
    { username: 'Alice', password: 'pässword', mobileNumber: '+00 1',
      secondFactor: { SMS: { code: 'ab12cd', challenge: 'REF-1' } } },
    { username: 'bob', password: 'bob-password' },
    { username: 'old', password: 'old-password', expired: true },
    { username: 'carol', password: 'carol-password',
      secondFactor: { PHOTOTAN: { code: '777' }, ITAN: { state: 'temporarily.locked' } } },
  ] }));
  const { child, port } = await startService(certs, data, accounts);
  const ca = fs.readFileSync(path.join(certs, 'ca.pem'));
  const check = async (name, fn) => {
    await fn();
    passed++;
    process.stdout.write(`ok - ${name}\n`);
  };

  try {
    await check('service arithmetic agrees with the client when K has a leading zero byte', async () => {
      const srpServer = require('./lib/srp');
      const salt = Big.fromBytes(crypto.randomBytes(16)) | (1n << 127n);
      const v = srpServer.makeVerifier('zed', 'pw', salt);
      for (let i = 0; i < 5000; i++) {
        const cl = new SrpClient('zed', 'pw');
        const sv = new srpServer.ServerLogin('zed', salt, v, Big.parse(cl.pubA()));
        cl.setSalt(srpServer.toHex(salt));
        cl.setB(srpServer.toHex(sv.B));
        if (cl.keyBytes().length !== 31) continue;
        const m2 = sv.verify(Big.parse(cl.m1()));
        assert.ok(m2 !== null && cl.checkM2(srpServer.toHex(m2)));
        assert.strictEqual(sv.keyBytes.length, 31);
        const tan = srpServer.aesDecrypt(sv.keyBytes, srpServer.ivFromA(sv.A, 0), Buffer.from(cl.encryptTan('12AB'), 'hex'));
        assert.strictEqual(tan.toString(), '12AB');
        return;
      }
      assert.fail('no short key in 5000 tries');
    });

    await check('the safe index kept by watching equals one built afresh after every change', async () => {
      const { SafeIndex } = require('./lib/safeindex');
      const root = path.join(tmp, 'index-check');
      fs.mkdirSync(root);
      const at = (rel) => path.join(root, ...rel.split('/'));
      const kept = new SafeIndex(root);
      kept.refresh();
      const walked = new SafeIndex(root, { watch: false });
      walked.refresh();
      assert.ok(kept.watching && !walked.watching);
      for (const [what, change, changes] of diskChanges(at, path.join(tmp, 'index-outside'))) {
        const before = walked.fingerprint;
        change();
        // One turn of the loop: the watchers' reports are read.
        await new Promise((r) => setImmediate(r));
        kept.refresh();
        walked.refresh();
        assert.strictEqual(walked.fingerprint !== before, changes, `fingerprint after: ${what}`);
        assert.strictEqual(kept.fingerprint, walked.fingerprint, `same fingerprint after: ${what}`);
        assert.strictEqual(kept.used, walked.used, `same storage in use after: ${what}`);
      }
      // The watched index never walked the safe again.
      assert.strictEqual(kept.walks, 1);
      kept.close();
    });

    await check('a safe index that cannot watch (no inotify left) walks, answers right and watches once it can', async () => {
      const { SafeIndex } = require('./lib/safeindex');
      const root = path.join(tmp, 'index-nowatch');
      fs.mkdirSync(path.join(root, 'a/b'), { recursive: true });
      const watch = fs.watch;
      let calls = 0;
      const notes = [];
      // From the third folder on watchers fail, as when the watch limit is reached.
      fs.watch = (...args) => {
        if (++calls >= 3) throw Object.assign(new Error('ENOSPC: System limit for number of file watchers reached'), { code: 'ENOSPC' });
        return watch(...args);
      };
      try {
        const ix = new SafeIndex(root, { note: (t) => notes.push(t) });
        ix.refresh();
        assert.ok(!ix.watching, 'falls back');
        fs.writeFileSync(path.join(root, 'a/b/c.txt'), 'abc');
        ix.refresh();
        assert.ok(!ix.watching);
        assert.strictEqual(ix.used, 3);
        const fresh = new SafeIndex(root, { watch: false });
        fresh.refresh();
        assert.strictEqual(ix.fingerprint, fresh.fingerprint);
        fs.watch = watch;
        // Watchers to be had again: the next walk sets them, and it is the last.
        fs.writeFileSync(path.join(root, 'a/d.txt'), 'd');
        ix.refresh();
        assert.ok(ix.watching);
        fs.writeFileSync(path.join(root, 'a/b/c.txt'), 'abcdef');
        await new Promise((r) => setImmediate(r));
        const walks = ix.walks;
        ix.refresh();
        assert.strictEqual(ix.walks, walks);
        assert.strictEqual(ix.used, 7);
        assert.strictEqual(notes.length, 1, 'said once');
        ix.close();
      } finally {
        fs.watch = watch;
      }
    });

    const c = new Client(port, ca);
    let kestrix;

    await check('version record', async () => {
      const r = await c.request('GET', '/api/sync/1/public/version');
      assert.strictEqual(r.env.status, 0);
      assert.ok(r.env.data.version_latest && r.env.data.version_compatible && r.env.data.name);
      assert.ok(c.cookie, 'session cookie set at the first request');
    });

    await check('wrong password is refused at VERIFY_M1', async () => {
      const r = await c.login('alice', 'wrong');
      assert.ok(r.failed && r.failed.status !== 0);
    });

    await check('login with SRP and an SMS code typed in lower case', async () => {
      const r = await c.login('alice', 'pässword', { method: 'SMS', tan: 'ab12cd' });
      assert.deepStrictEqual(r.verify.supported2faMethods, ['SMS']);
      assert.strictEqual(r.verify.thirdParty.SMS_status, 'active');
      assert.strictEqual(r.verify.thirdParty.MTAN_mobilePhoneNumber, '+00 1');
      assert.strictEqual(r.challenge, 'REF-1');
      assert.ok(r.loggedIn, JSON.stringify(r.conclude));
      kestrix = r.kestrixValue;
      const st = await c.control('GET', 'state');
      const last = st.logins.filter((e) => e.event === 'conclude').pop();
      assert.strictEqual(last.deviceName, 'Selftest Machine');
      assert.strictEqual(last.initKestrix, true);
    });

    await check('logged-in requests need the anti-forgery header', async () => {
      const token = c.xsrf;
      c.xsrf = null;
      const r = await c.request('GET', '/api/sync/1/account/clientvalidation');
      assert.strictEqual(r.http, 403);
      c.xsrf = token;
      const r2 = await c.request('GET', '/api/sync/1/account/clientvalidation');
      assert.strictEqual(r2.http, 200);
      assert.strictEqual(r2.env.status, 0);
    });

    let safe;
    await check('file-safe list', async () => {
      const r = await c.request('GET', '/api/sync/1/files/info');
      assert.strictEqual(r.env.status, 0);
      assert.strictEqual(r.env.data.filesafes.length, 1);
      safe = r.env.data.filesafes[0];
      for (const k of ['safe_id', 'safe_type', 'safe_name', 'access', 'storage_quota', 'storage_used', 'expiry_date',
        'has_trash', 'root_folder_id', 'role_type', 'last_event', 'last_mod']) {
        assert.ok(k in safe, `key ${k}`);
      }
      assert.strictEqual(safe.safe_type, 'PRIVATE');
    });

    const plain = crypto.randomBytes(100003);
    let uploaded;
    await check('upload, listing and download of one file', async () => {
      let r = await c.request('POST', '/api/sync/1/files/folder', { body: '', headers: {
        'Content-Type': 'text/plain; charset=UTF-8', 'X-Foldername': encodeURIComponent('Docs 2018'),
        'X-Destination': safe.root_folder_id } });
      assert.strictEqual(r.env.status, 0, JSON.stringify(r.env));
      const folder = r.env.data.filesafe_objects[0];
      assert.strictEqual(folder.path, 'Docs 2018');
      r = await c.upload('/api/sync/1/files/file', plain, {
        'X-Filename': encodeURIComponent('dätä.bin'), 'X-Destination': encodeURIComponent(folder.object_id) });
      assert.strictEqual(r.env.status, 0, JSON.stringify(r.env));
      uploaded = r.env.data.filesafe_objects[0];
      assert.strictEqual(uploaded.size, plain.length);
      assert.strictEqual(uploaded.checksum, 'sha256:' + crypto.createHash('sha256').update(plain).digest('hex'));
      assert.ok(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d/.test(uploaded.mtime));
      assert.ok(fs.readFileSync(path.join(data, safe.safe_id, 'Docs 2018', 'dätä.bin')).equals(plain));

      r = await c.request('GET', `/api/sync/1/files/info/${safe.safe_id}?depth=0&type=any`, {
        headers: { 'X-Object-Path': encodeURIComponent('/') } });
      assert.deepStrictEqual(r.env.data.filesafe_objects.map((o) => o.path), ['', 'Docs 2018', 'Docs 2018/dätä.bin']);
      r = await c.request('GET', `/api/sync/1/files/info/${safe.safe_id}?depth=0&type=d`, {
        headers: { 'X-Object-Path': encodeURIComponent('/Docs 2018') } });
      assert.deepStrictEqual(r.env.data.filesafe_objects.map((o) => o.path), ['Docs 2018']);
      // The path of a file: that file alone, as it is now.
      r = await c.request('GET', `/api/sync/1/files/info/${safe.safe_id}?depth=0&type=any`, {
        headers: { 'X-Object-Path': encodeURIComponent('/Docs 2018/dätä.bin') } });
      assert.deepStrictEqual(r.env.data.filesafe_objects.map((o) => [o.path, o.object_id, o.checksum]),
        [['Docs 2018/dätä.bin', uploaded.object_id, uploaded.checksum]]);

      const d = await c.download(uploaded.object_id);
      assert.ok(d.plain && d.plain.equals(plain), 'downloaded bytes');
      assert.strictEqual(d.r.body.length, (Math.floor(plain.length / 16) + 1) * 16);
    });

    await check('bends make one answer lie, once', async () => {
      const list = async () => (await c.request('GET', `/api/sync/1/files/info/${safe.safe_id}?depth=0&type=any`, {
        headers: { 'X-Object-Path': encodeURIComponent('/') } })).env.data.filesafe_objects;
      const truth = await list();
      const file = truth.find((o) => o.path === 'Docs 2018/dätä.bin');
      const folder = truth.find((o) => o.path === 'Docs 2018');
      await c.control('POST', 'fault', { endpoint: 'listing', times: 1,
        bend: { path: 'Docs 2018/dätä.bin', size: -1, checksum: 'sha256:00', idOf: 'Docs 2018' } });
      const bent = (await list()).find((o) => o.path === 'Docs 2018/dätä.bin');
      assert.deepStrictEqual([bent.size, bent.checksum, bent.object_id], [-1, 'sha256:00', folder.object_id]);
      assert.deepStrictEqual(await list(), truth);
      await c.control('POST', 'fault', { endpoint: 'listing', times: 1, bend: { path: '', rootIdOf: 'no-such-safe' } });
      assert.strictEqual((await list()).find((o) => o.path === '').object_id, '');
      await c.control('POST', 'fault', { endpoint: 'createFolder', times: 1, bend: { answerWith: 'Docs 2018' } });
      const r = await c.request('POST', '/api/sync/1/files/folder', { body: '', headers: {
        'Content-Type': 'text/plain; charset=UTF-8', 'X-Foldername': encodeURIComponent('Bent'),
        'X-Destination': safe.root_folder_id } });
      assert.deepStrictEqual(r.env.data.filesafe_objects.map((o) => [o.path, o.object_id]),
        [['Docs 2018', folder.object_id]]);
      assert.ok(fs.statSync(path.join(data, safe.safe_id, 'Bent')).isDirectory(), 'the call was carried out');
      fs.rmdirSync(path.join(data, safe.safe_id, 'Bent'));
      assert.strictEqual(file.size, plain.length);
    });

    await check('last event changes with a change made on disk', async () => {
      const before = (await c.request('GET', '/api/sync/1/files/info')).env.data.filesafes[0].last_event;
      const again = (await c.request('GET', '/api/sync/1/files/info')).env.data.filesafes[0].last_event;
      assert.strictEqual(before, again);
      fs.writeFileSync(path.join(data, safe.safe_id, 'other device.txt'), 'hello');
      const after = (await c.request('GET', '/api/sync/1/files/info')).env.data.filesafes[0];
      assert.notStrictEqual(after.last_event, before);
      assert.strictEqual(after.storage_used, plain.length + 5);
    });

    await check('marker, storage in use and listing follow every kind of change made on disk', async () => {
      const root = path.join(data, safe.safe_id);
      const at = (rel) => path.join(root, ...rel.split('/'));
      const rows = diskChanges(at, path.join(tmp, 'outside'));
      const walk = (rel, out) => {
        const st = fs.statSync(rel === '' ? root : at(rel));
        out.paths.push(`${rel}:${st.isDirectory() ? 'd' : st.size}`);
        if (st.isDirectory()) for (const n of fs.readdirSync(rel === '' ? root : at(rel))) walk(rel === '' ? n : `${rel}/${n}`, out);
        else out.used += st.size;
        return out;
      };
      const info = async () => (await c.request('GET', '/api/sync/1/files/info')).env.data.filesafes
        .find((s) => s.safe_id === safe.safe_id);
      let marker = (await info()).last_event;
      for (const [what, change, changes] of rows) {
        change();
        // No pause: the next request already sees what was done.
        const now = await info();
        const disk = walk('', { paths: [], used: 0 });
        assert.strictEqual(now.last_event !== marker, changes, `marker after: ${what}`);
        assert.strictEqual(now.storage_used, disk.used, `storage in use after: ${what}`);
        const r = await c.request('GET', `/api/sync/1/files/info/${safe.safe_id}?depth=0&type=any`, {
          headers: { 'X-Object-Path': '%2F' } });
        assert.deepStrictEqual(r.env.data.filesafe_objects.map((o) => `${o.path}:${o.type === 'd' ? 'd' : o.size}`).sort(),
          disk.paths.sort(), `listing after: ${what}`);
        marker = now.last_event;
      }
    });

    await check('new version, trash and quota', async () => {
      let r = await c.upload(`/api/sync/1/files/file/${uploaded.object_id}`, Buffer.from('v2'), {
        'X-Filename': encodeURIComponent('dätä.bin'), 'X-Destination': safe.root_folder_id });
      assert.strictEqual(r.env.status, 0, JSON.stringify(r.env));
      assert.strictEqual(r.env.data.filesafe_objects[0].object_id, uploaded.object_id);
      assert.strictEqual(r.env.data.filesafe_objects[0].size, 2);
      await c.control('POST', 'safe', { safe_id: safe.safe_id, storage_quota: 10 });
      r = await c.upload('/api/sync/1/files/file', Buffer.alloc(20), {
        'X-Filename': 'big', 'X-Destination': safe.root_folder_id });
      assert.strictEqual(r.env.status, 10907);
      assert.ok(!fs.existsSync(path.join(data, safe.safe_id, 'big')));
      r = await c.request('DELETE', `/api/sync/1/files/file/${uploaded.object_id}?mode=trash`);
      assert.strictEqual(r.env.status, 0, JSON.stringify(r.env));
      assert.ok(!fs.existsSync(path.join(data, safe.safe_id, 'Docs 2018', 'dätä.bin')));
    });

    await check('file-safe refusals', async () => {
      await c.control('POST', 'safe', { safe_id: 'ro', safe_type: 'TEAMSAFE', safe_name: 'Read only', access: 'r',
        has_trash: false, members: ['alice'] });
      const ro = (await c.control('GET', 'object-id?safe_id=ro&path=')).object_id;
      const status = async (p) => (await p).env.status;
      assert.strictEqual(await status(c.upload('/api/sync/1/files/file', Buffer.from('x'), {
        'X-Filename': 'a', 'X-Destination': ro })), 10901);
      assert.strictEqual(await status(c.upload('/api/sync/1/files/file', Buffer.from('x'), {
        'X-Filename': 'a', 'X-Destination': 'bm9zdWNoLw' })), 10911);
      assert.strictEqual(await status(c.upload('/api/sync/1/files/file', Buffer.from('x'), {
        'X-Filename': 'a b', 'X-Destination': safe.root_folder_id })), 10000, 'names must be percent-encoded');
      assert.strictEqual(await status(c.request('GET', '/api/sync/1/files/info/ro?depth=0&type=any', {
        headers: { 'X-Object-Path': '%2Fmissing' } })), 10904);
      assert.strictEqual(await status(c.request('GET', '/api/sync/1/files/info/nosuchsafe?depth=0&type=any', {
        headers: { 'X-Object-Path': '%2F' } })), 10904);
      fs.mkdirSync(path.join(data, 'ro', 'sub'));
      const sub = (await c.control('GET', 'object-id?safe_id=ro&path=sub')).object_id;
      assert.strictEqual(await status(c.request('DELETE', `/api/sync/1/files/folder/${sub}?mode=trashToPrivate`)), 10901);
      await c.control('POST', 'safe/remove', { safe_id: 'ro', deleteFiles: true });
    });

    await check('fault switches', async () => {
      await c.control('POST', 'fault', { endpoint: 'filesafes', serviceStatus: 10904, times: 1 });
      let r = await c.request('GET', '/api/sync/1/files/info');
      assert.strictEqual(r.env.status, 10904);
      r = await c.request('GET', '/api/sync/1/files/info');
      assert.strictEqual(r.env.status, 0);
      await c.control('POST', 'fault', { endpoint: 'filesafes', body: 'garbage', times: 1 });
      r = await c.request('GET', '/api/sync/1/files/info');
      assert.strictEqual(r.env, null);
      await c.control('POST', 'session-invalid', { invalid: true });
      r = await c.request('GET', '/api/sync/1/account/clientvalidation');
      assert.strictEqual(r.http, 403);
      await c.control('POST', 'session-invalid', { invalid: false });
    });

    await check('password entries travel encrypted', async () => {
      const enc = (text) => {
        const iv = crypto.randomBytes(16);
        const ci = crypto.createCipheriv('aes-256-cbc', c.key, iv);
        return { password: Buffer.concat([ci.update(text, 'utf8'), ci.final()]).toString('hex'), transportIv: iv.toString('hex') };
      };
      const B = '/api/sync/1/passwords';
      let r = await c.request('POST', B, { body: Object.assign({ title: 'b', username: 'u', url: '', comment: '' }, enc('qwerty')) });
      assert.strictEqual(r.env.status, 0, JSON.stringify(r.env));
      const id = r.env.data.id;
      assert.strictEqual(typeof id, 'string');
      r = await c.request('PUT', `${B}/${id}`, { body: Object.assign({ title: 'B', username: 'u', url: 'x', comment: 'c' }, enc('lötter')) });
      assert.strictEqual(r.env.data.title, 'B');
      r = await c.request('GET', `${B}/${id}`);
      const d = crypto.createDecipheriv('aes-256-cbc', c.key, Buffer.from(r.env.data.transportIv, 'hex'));
      assert.strictEqual(Buffer.concat([d.update(Buffer.from(r.env.data.password, 'hex')), d.final()]).toString('utf8'), 'lötter');
      r = await c.request('POST', `${B}/breached`, { body: enc('lötter') });
      assert.deepStrictEqual(r.env.data['password-ids'], [Number(id)]);
      r = await c.request('POST', `${B}/breached`, { body: enc('lötte') });
      assert.deepStrictEqual(r.env.data['password-ids'], []);
      const seeded = await c.control('POST', 'passwords', { username: 'alice', entries: [{ title: 's', password: 'lötter' }] });
      const seededId = seeded.entries.alice.find((e) => e.title === 's').id;
      r = await c.request('POST', `${B}/breached`, { body: enc('lötter') });
      assert.deepStrictEqual(r.env.data['password-ids'], [Number(id), Number(seededId)]);
      r = await c.request('DELETE', `${B}/${seededId}`);
      assert.strictEqual(r.env.status, 0);
      r = await c.request('GET', B);
      assert.strictEqual(r.env.data.passwords.length, 1);
      assert.ok(Number.isInteger(r.env.data.passwordsMax));
      r = await c.request('DELETE', `${B}/${id}`);
      assert.strictEqual(r.env.status, 0);
    });

    await check('logout ends the session', async () => {
      let r = await c.request('POST', '/api/sync/1/account/logout', { body: '', headers: {
        'Content-Type': 'application/x-www-form-urlencoded' } });
      assert.strictEqual(r.env.status, 0);
      assert.strictEqual(r.env.data.success, true);
      r = await c.request('GET', '/api/sync/1/files/info');
      assert.strictEqual(r.http, 403);
    });

    await check('second login on the same device with the Kestrix value', async () => {
      const c2 = new Client(port, ca);
      const r = await c2.login('alice', 'pässword', { method: 'kestrix', kestrix });
      assert.deepStrictEqual(r.verify.supported2faMethods, ['SMS', 'kestrix']);
      assert.ok(r.loggedIn, JSON.stringify(r.conclude));
      const c3 = new Client(port, ca);
      const stale = await c3.login('alice', 'pässword', { method: 'kestrix', kestrix });
      assert.strictEqual(stale.conclude.data.loginState, 'PRE_AUTHENTICATED_2FA', 'an old value is refused');
    });

    await check('login without a second factor', async () => {
      const c4 = new Client(port, ca);
      const r = await c4.login('bob', 'bob-password');
      assert.ok(r.loggedIn, JSON.stringify(r.conclude));
    });

    await check('a user key not derived as the password gives it is refused', async () => {
      for (const [what, opts] of [['iteration count', { userKeyIterations: 500 }], ['vector', { userKeyIvAt: 0 }]]) {
        const r = await new Client(port, ca).login('bob', 'bob-password', opts);
        assert.ok(!r.loggedIn, what);
        assert.strictEqual(r.conclude.status, 10001, what);
        assert.strictEqual(r.conclude.data.loginState, 'INVALID', what);
      }
    });

    await check('wrong code, then the right one in the same login', async () => {
      const c5 = new Client(port, ca);
      const srp = await c5.login('carol', 'carol-password', { method: 'PHOTOTAN', tan: '000' });
      assert.strictEqual(srp.conclude.data.loginState, 'PRE_AUTHENTICATED_2FA');
      assert.notStrictEqual(srp.conclude.status, 0);
      assert.deepStrictEqual(srp.verify.thirdParty, { PHOTOTAN_status: 'active', ITAN_status: 'temporarily.locked' });
      const body = { step: 'CONCLUDE_WITH_KEY_AND_TAN', userKey: srp.srp.userKey(),
        deviceName: srp.srp.encryptDeviceName('x'), initKestrix: true, tan: srp.srp.encryptTan('777') };
      const r = await c5.request('POST', '/api/sync/1/auth/login', { body });
      assert.strictEqual(r.env.data.loginState, 'LOGGED_IN');
      const locked = await new Client(port, ca).login('carol', 'carol-password', { method: 'ITAN', tan: '1' })
        .catch((e) => e);
      assert.ok(locked instanceof assert.AssertionError, 'a locked method cannot be chosen');
    });

    await check('an expired account ends in EXPIRED', async () => {
      const r = await new Client(port, ca).login('old', 'old-password');
      assert.notStrictEqual(r.conclude.status, 0);
      assert.strictEqual(r.conclude.data.loginState, 'EXPIRED');
    });

    await check('uploads of every size, whole or streamed, store the bytes or fail clean', async () => {
      const cu = new Client(port, ca);
      assert.ok((await cu.login('bob', 'bob-password')).loggedIn);
      const bobSafe = (await cu.request('GET', '/api/sync/1/files/info')).env.data.filesafes[0];
      const MiB = 1 << 20;
      // [plain size, sent in pieces without a length, body spoilt]; 1 MiB - 1
      // is the largest body taken whole, 1 MiB the smallest one streamed.
      const rows = [[0, false, false], [5, false, false], [16, false, false], [MiB - 1, false, false],
        [MiB, false, false], [3 * MiB + 7, false, false], [100, true, false], [2 * MiB, true, false],
        [40, false, true], [MiB + 40, false, true], [40, true, true]];
      for (const [size, chunked, spoil] of rows) {
        const what = `${size} bytes${chunked ? ' in pieces' : ''}${spoil ? ', spoilt' : ''}`;
        const name = `up-${size}-${chunked}-${spoil}`;
        const plainBytes = crypto.randomBytes(size);
        const r = await cu.upload('/api/sync/1/files/file', plainBytes, {
          'X-Filename': name, 'X-Destination': bobSafe.root_folder_id }, { chunked, spoil });
        const stored = path.join(data, bobSafe.safe_id, name);
        if (spoil) {
          assert.strictEqual(r.env.status, 10920, `${what}: status`);
          assert.ok(!fs.existsSync(stored), `${what}: stored`);
        } else {
          assert.strictEqual(r.env.status, 0, what);
          const o = r.env.data.filesafe_objects[0];
          assert.strictEqual(o.size, size, what);
          assert.strictEqual(o.checksum, 'sha256:' + crypto.createHash('sha256').update(plainBytes).digest('hex'), what);
          assert.ok(fs.readFileSync(stored).equals(plainBytes), what);
        }
        assert.deepStrictEqual(fs.readdirSync(path.join(data, '.tmp')), [], `nothing left behind: ${what}`);
      }
      const after = (await cu.request('GET', '/api/sync/1/files/info')).env.data.filesafes[0];
      assert.strictEqual(after.storage_used, bobSafe.storage_used +
        rows.filter((row) => !row[2]).reduce((sum, row) => sum + row[0], 0));
    });

    await check('download faults bend the transfer', async () => {
      const c6 = new Client(port, ca);
      assert.ok((await c6.login('bob', 'bob-password')).loggedIn);
      const bobSafe = (await c6.request('GET', '/api/sync/1/files/info')).env.data.filesafes[0];
      for (const size of [0, 5, 16, 40]) {
        fs.writeFileSync(path.join(data, bobSafe.safe_id, `f${size}`), crypto.randomBytes(size));
        const id = (await c6.control('GET', `object-id?safe_id=${bobSafe.safe_id}&path=f${size}`)).object_id;
        let d = await c6.download(id);
        assert.strictEqual(d.plain.length, size);
        await c6.control('POST', 'fault', { endpoint: 'download', body: 'badpadding', times: 1 });
        d = await c6.download(id);
        assert.ok(d.error && /bad decrypt/.test(d.error.message), `bad padding for ${size} bytes`);
        await c6.control('POST', 'fault', { endpoint: 'download', iv: 'abc', times: 1 });
        d = await c6.download(id);
        assert.strictEqual(d.r.headers['x-transport-iv'], 'abc');
      }
      await c6.control('POST', 'fault', { endpoint: 'download', body: 'truncated', times: 1 });
      const id40 = (await c6.control('GET', `object-id?safe_id=${bobSafe.safe_id}&path=f40`)).object_id;
      const d = await c6.download(id40);
      assert.strictEqual(d.r.body.length, 16);
      await c6.control('POST', 'fault', { endpoint: 'download', serviceStatus: 10904, times: 1 });
      const e = await c6.download(id40);
      assert.strictEqual(e.r.headers['x-transport-iv'], undefined);
      assert.strictEqual(JSON.parse(e.r.body).status, 10904);
    });

    await check('delay, reset and HTTP status switches', async () => {
      const c7 = new Client(port, ca);
      await c7.control('POST', 'fault', { endpoint: 'version', delayMs: 300, times: 1 });
      const t0 = Date.now();
      assert.strictEqual((await c7.request('GET', '/api/sync/1/public/version')).env.status, 0);
      assert.ok(Date.now() - t0 >= 290);
      await c7.control('POST', 'fault', { endpoint: 'version', body: 'reset', times: 1 });
      await assert.rejects(c7.request('GET', '/api/sync/1/public/version'));
      await c7.control('POST', 'fault', { endpoint: 'version', body: 'drop', times: 1 });
      await assert.rejects(c7.request('GET', '/api/sync/1/public/version'));
      await c7.control('POST', 'fault', { endpoint: 'version', hang: true, times: 1 });
      const hung = await Promise.race([c7.request('GET', '/api/sync/1/public/version').catch(() => 'error'),
        new Promise((r) => setTimeout(() => r('no answer'), 400))]);
      assert.strictEqual(hung, 'no answer');
      c7.agent.destroy();
      c7.agent = new https.Agent({ ca, keepAlive: true, minVersion: 'TLSv1.2', maxVersion: 'TLSv1.2' });
      await c7.control('POST', 'fault', { endpoint: 'version', httpStatus: 503, times: 1 });
      assert.strictEqual((await c7.request('GET', '/api/sync/1/public/version')).http, 503);
      await c7.control('POST', 'fault', { endpoint: 'login:IDENTIFY_USER', body: 'empty', times: 1 });
      const r = await c7.login('bob', 'bob-password').catch((x) => x);
      assert.ok(r instanceof Error);
      const st = await c7.control('GET', 'state');
      assert.ok(st.faults.faults.every((f) => f.times === 0));
    });
  } finally {
    child.stdin.end();
    child.kill('SIGTERM');
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  process.stdout.write(`${passed} passed, 0 failed\n`);
}

// A hang in the service must not hang the check.
setTimeout(() => {
  process.stderr.write('selftest: no progress for 60 s\n');
  process.stdout.write(`${passed} passed, 1 failed\n`);
  process.exit(1);
}, 60000).unref();

main().catch((e) => {
  process.stderr.write(`selftest: ${e.stack || e}\n`);
  process.stdout.write(`${passed} passed, 1 failed\n`);
  process.exit(1);
});
