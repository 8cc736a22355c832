'use strict';
// Accounts of the stand-in. Passwords are turned into salt, verifier and user key
// on load and then dropped; only those three are kept.

const crypto = require('crypto');
const fs = require('fs');
const srp = require('./srp');

// Method texts as the client names them, in the order they are offered.
const METHODS = ['MTAN', 'PHOTOTAN', 'ITAN', 'SMS', 'kestrix'];
const STATES = ['active', 'inactive', 'initial', 'permanently.locked', 'temporarily.locked', 'unknown'];
// PBKDF2 iterations of the user key: the count the client's built-in brand uses,
// unless an account names the count of the brand it registered with.
const USER_KEY_ITERATIONS = 15000;

const PHOTOTAN_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAFQAAABUAQAAAAA0EC1sAAAAV0lEQVQoz83SwQ1AIQgD0G7Q/bdkg4pf4lVqYvI5PS+CRQCgJFQdnZjmPLYMfk78w+b8bj7aFc8cpm96BQ3n813vXgdXtm3X7qLt9TfkmKat+9dsbZv5DMj8Y5s4IofsAAAAAElFTkSuQmCC';

// Issued codes take the shapes the client's forms accept: four characters for
// SMS, seven digits for photoTAN, six for the others.
const CODE_LENGTHS = { SMS: 4, PHOTOTAN: 7 };

function defaultChallenge(method) {
  switch (method) {
    case 'SMS':
    case 'MTAN':
      return 'REF-' + crypto.randomInt(1000, 9999);
    case 'PHOTOTAN':
      // A real picture (84 x 84 PNG) that a client can show.
      return PHOTOTAN_PNG;
    case 'ITAN':
      return String(crypto.randomInt(1, 100));
    default:
      return '';
  }
}

class Account {
  constructor(spec) {
    if (!spec || typeof spec.username !== 'string' || spec.username === '') {
      throw new Error('account without "username"');
    }
    if (typeof spec.password !== 'string' || spec.password === '') {
      throw new Error(`account "${spec.username}" without "password"`);
    }
    this.username = spec.username.toLowerCase();
    // The salt's leading byte is kept non-zero so its hex text and its bytes agree.
    let salt;
    do { salt = crypto.randomBytes(16); } while (salt[0] === 0);
    this.salt = srp.fromBytes(salt);
    this.verifier = srp.makeVerifier(this.username, spec.password, this.salt);
    // The user key the password derives; the last login step must hand over exactly this.
    const iterations = spec.userKeyIterations === undefined ? USER_KEY_ITERATIONS : spec.userKeyIterations;
    if (!Number.isInteger(iterations) || iterations < 1) {
      throw new Error(`account "${spec.username}": "userKeyIterations" must be a positive whole number`);
    }
    this.userKey = crypto.pbkdf2Sync(Buffer.from(spec.password, 'utf8'), srp.toBytes(this.salt),
      iterations, 32, 'sha256');
    this.expired = !!spec.expired;
    this.inherited = !!spec.inherited;
    this.fileModule = spec.fileModule !== false;
    this.mobileNumber = typeof spec.mobileNumber === 'string' ? spec.mobileNumber : '';
    this.methods = new Map();
    const sf = spec.secondFactor || {};
    for (const name of Object.keys(sf)) {
      if (!METHODS.includes(name)) throw new Error(`account "${this.username}": unknown method "${name}"`);
      const m = sf[name] || {};
      const state = m.state || 'active';
      if (!STATES.includes(state)) throw new Error(`account "${this.username}": unknown state "${state}"`);
      this.methods.set(name, {
        state,
        code: typeof m.code === 'string' ? m.code : null,
        challenge: typeof m.challenge === 'string' ? m.challenge : null,
      });
    }
    // Kestrix chain: current value per device identifier (hex text).
    this.kestrix = new Map(Object.entries(spec.kestrix || {}));
  }

  // Methods offered to a device, in table order; Kestrix also once a value exists for it.
  offeredMethods(deviceId) {
    const out = [];
    for (const name of METHODS) {
      if (this.methods.has(name)) {
        out.push({ name, state: this.methods.get(name).state });
      } else if (name === 'kestrix' && this.kestrix.has(deviceId)) {
        out.push({ name, state: 'active' });
      }
    }
    return out;
  }

  needsSecondFactor(deviceId) {
    return this.offeredMethods(deviceId).length > 0;
  }

  // Code the service "sends" for a typed method; drawn when the file gives none.
  codeFor(method) {
    const m = this.methods.get(method);
    if (m && m.code) return m.code;
    if (m && !m._drawn) {
      const length = CODE_LENGTHS[method] || 6;
      m._drawn = String(crypto.randomInt(0, 10 ** length)).padStart(length, '0');
    }
    return m ? m._drawn : null;
  }

  challengeFor(method) {
    const m = this.methods.get(method);
    if (m && m.challenge !== null) return m.challenge;
    return defaultChallenge(method);
  }

  describe() {
    return {
      username: this.username,
      expired: this.expired,
      inherited: this.inherited,
      mobileNumber: this.mobileNumber,
      fileModule: this.fileModule,
      secondFactor: Object.fromEntries([...this.methods].map(([n, m]) => [n, { state: m.state }])),
      kestrix: Object.fromEntries(this.kestrix),
    };
  }
}

class AccountStore {
  constructor(file) {
    this.file = file;
    this.accounts = new Map();
    this.fakeSecret = crypto.randomBytes(32);
    this.reload();
  }

  reload() {
    this.accounts.clear();
    if (!this.file) return;
    const json = JSON.parse(fs.readFileSync(this.file, 'utf8'));
    for (const spec of json.accounts || []) this.put(spec);
  }

  put(spec) {
    const a = new Account(spec);
    this.accounts.set(a.username, a);
    return a;
  }

  remove(username) {
    return this.accounts.delete(String(username).toLowerCase());
  }

  get(username) {
    return this.accounts.get(username) || null;
  }

  names() {
    return [...this.accounts.keys()];
  }

  // Unknown users get a stable made-up salt so they look like real ones.
  fakeSalt(username) {
    const h = crypto.createHmac('sha256', this.fakeSecret).update(username).digest();
    h[0] |= 0x80;
    return srp.fromBytes(h.subarray(0, 16));
  }
}

module.exports = { AccountStore, Account, METHODS, STATES, USER_KEY_ITERATIONS };
