'use strict';
// Password entries per account, kept in memory. Passwords travel AES-256-CBC
// encrypted under the login's key, as hex text beside a hex vector.

const crypto = require('crypto');
const srp = require('./srp');
const { STATUS, ok, fail } = require('./http');

const TEXT_KEYS = ['title', 'username', 'password', 'transportIv', 'url', 'comment'];

class Passwords {
  constructor() {
    this.byUser = new Map();
    this.nextId = 1;
    this.max = 100;
  }

  entries(username) {
    if (!this.byUser.has(username)) this.byUser.set(username, []);
    return this.byUser.get(username);
  }

  reset() {
    this.byUser.clear();
    this.max = 100;
  }

  decrypt(keyBytes, hex, ivHex) {
    if (typeof hex !== 'string' || typeof ivHex !== 'string' || !/^[0-9a-fA-F]{32}$/.test(ivHex) ||
      !/^([0-9a-fA-F]{2})*$/.test(hex)) return null;
    const plain = srp.aesDecrypt(keyBytes, Buffer.from(ivHex, 'hex'), Buffer.from(hex, 'hex'));
    return plain === null ? null : plain.toString('utf8');
  }

  // Reads the six-member transport form; an error reply or the entry fields.
  readTransport(body, keyBytes) {
    if (!body || typeof body !== 'object') return { error: fail(STATUS.BAD_REQUEST, 'Body is not a JSON object') };
    for (const k of TEXT_KEYS) {
      if (typeof body[k] !== 'string') return { error: fail(STATUS.BAD_REQUEST, `"${k}" must be a string`) };
    }
    if ('id' in body) return { error: fail(STATUS.BAD_REQUEST, '"id" does not belong in the body') };
    const password = this.decrypt(keyBytes, body.password, body.transportIv);
    if (password === null) return { error: fail(STATUS.DECRYPTION_FAILED, 'Password does not decrypt') };
    return { fields: { title: body.title, username: body.username, url: body.url, comment: body.comment, password } };
  }

  static empty(e) {
    return { id: e.id, title: e.title, username: e.username, url: e.url, comment: e.comment };
  }

  list(username) {
    return ok({ passwordsMax: this.max, passwords: this.entries(username).map(Passwords.empty) });
  }

  get(username, id, keyBytes) {
    const e = this.entries(username).find((x) => x.id === id);
    if (!e) return fail(STATUS.NOT_FOUND, `Password ${id} not found`);
    const iv = crypto.randomBytes(16);
    const password = srp.aesEncrypt(keyBytes, iv, Buffer.from(e.password, 'utf8')).toString('hex');
    return ok({ id: e.id, password, transportIv: iv.toString('hex') });
  }

  create(username, body, keyBytes) {
    const r = this.readTransport(body, keyBytes);
    if (r.error) return r.error;
    const list = this.entries(username);
    if (list.length >= this.max) return fail(STATUS.BAD_REQUEST, 'Password limit reached');
    const e = Object.assign({ id: String(this.nextId++) }, r.fields);
    list.push(e);
    return ok(Passwords.empty(e));
  }

  update(username, id, body, keyBytes) {
    const e = this.entries(username).find((x) => x.id === id);
    if (!e) return fail(STATUS.NOT_FOUND, `Password ${id} not found`);
    const r = this.readTransport(body, keyBytes);
    if (r.error) return r.error;
    Object.assign(e, r.fields);
    return ok(Passwords.empty(e));
  }

  remove(username, id) {
    const list = this.entries(username);
    const i = list.findIndex((x) => x.id === id);
    if (i < 0) return fail(STATUS.NOT_FOUND, `Password ${id} not found`);
    list.splice(i, 1);
    return ok({});
  }

  // The search by password: the ids of the account's entries whose password equals the searched one.
  breachedIds(username, body, keyBytes) {
    const password = body ? this.decrypt(keyBytes, body.password, body.transportIv) : null;
    if (password === null) return fail(STATUS.DECRYPTION_FAILED, 'Password does not decrypt');
    const ids = this.entries(username).filter((e) => e.password === password).map((e) => Number(e.id));
    return ok({ 'password-ids': ids });
  }

  // Control: adds entries in clear for one account; answers the new entries with their ids.
  seed(username, list) {
    if (typeof username !== 'string' || !username) throw new Error('"username" must be a text');
    if (!Array.isArray(list)) throw new Error('"entries" must be an array');
    const added = [];
    for (const item of list) {
      const e = { id: String(this.nextId++) };
      for (const k of ['title', 'username', 'url', 'comment', 'password']) {
        const v = item[k] === undefined ? '' : item[k];
        if (typeof v !== 'string') throw new Error(`"${k}" must be a text`);
        e[k] = v;
      }
      this.entries(username).push(e);
      added.push(e);
    }
    return added;
  }

  describe() {
    return { passwordsMax: this.max, entries: Object.fromEntries(this.byUser) };
  }
}

module.exports = { Passwords };
