'use strict';
// Server sessions (cookie "JSESSIONID") and the login conversation: the steps
// posted to the login path, the anti-forgery token, the status check and logout.

const crypto = require('crypto');
const srp = require('./srp');
const { STATUS, ok, fail, httpError } = require('./http');

const COOKIE = 'JSESSIONID';

class Session {
  constructor() {
    this.id = crypto.randomBytes(16).toString('hex').toUpperCase();
    this.created = new Date().toISOString();
    this.reset();
  }

  reset() {
    this.loginState = 'INITIAL';
    this.created = this.created || new Date().toISOString();
    this.deviceIdentifier = null;
    this.client = null;
    this.version = null;
    this.username = null;
    this.srp = null;
    this.keyBytes = null;
    this.selectedMethod = null;
    this.challenge = null;
    this.xsrf = null;
    this.tanAttempts = 0;
  }

  get loggedIn() {
    return this.loginState === 'LOGGED_IN';
  }

  describe() {
    return {
      id: this.id,
      loginState: this.loginState,
      username: this.username,
      deviceIdentifier: this.deviceIdentifier,
      client: this.client,
      version: this.version,
      selectedMethod: this.selectedMethod,
      challenge: this.challenge,
    };
  }
}

class Sessions {
  constructor() {
    this.map = new Map();
  }

  // The request's session, or a new one (then the reply sets the cookie).
  forRequest(cookies) {
    const id = cookies[COOKIE];
    if (id && this.map.has(id)) return { session: this.map.get(id), isNew: false };
    const s = new Session();
    this.map.set(s.id, s);
    return { session: s, isNew: true };
  }

  drop(id) {
    this.map.delete(id);
  }

  clear() {
    this.map.clear();
  }

  describe() {
    return [...this.map.values()].map((s) => s.describe());
  }
}

function isHex(s) {
  return typeof s === 'string' && /^[0-9a-fA-F]*$/.test(s) && s.length % 2 === 0;
}

class Login {
  constructor(accounts, log) {
    this.accounts = accounts;
    this.log = log; // records what clients sent, for tests to inspect
  }

  record(entry) {
    this.log.push(Object.assign({ time: new Date().toISOString() }, entry));
    if (this.log.length > 200) this.log.shift();
  }

  step(session, body) {
    const step = body && body.step;
    switch (step) {
      case 'CREATE_SESSION': return this.createSession(session, body);
      case 'IDENTIFY_USER': return this.identifyUser(session, body);
      case 'VERIFY_M1': return this.verifyM1(session, body);
      case 'SELECT_2FA_METHOD': return this.selectMethod(session, body);
      case 'CONCLUDE_WITH_KEY': return this.conclude(session, body, false);
      case 'CONCLUDE_WITH_KEY_AND_TAN': return this.conclude(session, body, true);
      default:
        return fail(STATUS.BAD_REQUEST, `Unknown login step '${step}'`);
    }
  }

  outOfOrder(session, step) {
    return fail(STATUS.LOGIN_STEP_OUT_OF_ORDER,
      `Login step ${step} not allowed in state ${session.loginState}`, { loginState: 'INVALID' });
  }

  createSession(session, body) {
    for (const key of ['deviceIdentifier', 'client', 'version']) {
      if (typeof body[key] !== 'string' || body[key] === '') {
        return fail(STATUS.BAD_REQUEST, `Missing "${key}"`);
      }
    }
    if (body.client !== 'SYNC') return fail(STATUS.BAD_REQUEST, `Unknown client '${body.client}'`);
    session.reset();
    session.deviceIdentifier = body.deviceIdentifier;
    session.client = body.client;
    session.version = body.version;
    return ok({ loginState: 'INITIAL' });
  }

  identifyUser(session, body) {
    if (session.loginState !== 'INITIAL' || !session.deviceIdentifier) return this.outOfOrder(session, 'IDENTIFY_USER');
    if (typeof body.username !== 'string' || body.username === '') return fail(STATUS.BAD_REQUEST, 'Missing "username"');
    const A = isHex(body.a) ? srp.parseHex(body.a) : null;
    if (A === null || A % srp.N === 0n) return fail(STATUS.BAD_REQUEST, 'Invalid public value "a"');

    // The identity is taken as sent: a client that does not lower-case it fails at M1.
    const account = this.accounts.get(body.username.toLowerCase());
    let salt;
    let verifier;
    if (account) {
      salt = account.salt;
      verifier = account.verifier;
    } else {
      salt = this.accounts.fakeSalt(body.username);
      verifier = srp.modPow(srp.g, srp.randomBig(32), srp.N);
    }
    session.username = account ? account.username : null;
    session.srp = new srp.ServerLogin(body.username, salt, verifier, A);
    session.loginState = 'IDENTIFIED';
    return ok({ loginState: 'IDENTIFIED', salt: srp.toHex(salt), b: srp.toHex(session.srp.B) });
  }

  verifyM1(session, body) {
    if (session.loginState !== 'IDENTIFIED') return this.outOfOrder(session, 'VERIFY_M1');
    const M1 = isHex(body.m1) ? srp.parseHex(body.m1) : null;
    const M2 = M1 === null ? null : session.srp.verify(M1);
    const account = session.username ? this.accounts.get(session.username) : null;
    if (M2 === null || !account) {
      this.record({ event: 'loginFailed', username: body.username || session.srp.identity, reason: 'bad proof' });
      const name = session.srp.identity;
      session.reset();
      return fail(STATUS.LOGIN_FAILED, `Invalid credentials for '${name}'`, { loginState: 'INVALID' });
    }
    session.keyBytes = srp.toBytes(session.srp.K);
    const data = { m2: srp.toHex(M2) };
    if (account.needsSecondFactor(session.deviceIdentifier)) {
      session.loginState = 'PRE_AUTHENTICATED_SELECT_2FA_METHOD';
      const offered = account.offeredMethods(session.deviceIdentifier);
      data.supported2faMethods = offered.map((m) => m.name);
      const third = {};
      for (const m of offered) third[`${m.name}_status`] = m.state;
      if (account.mobileNumber) third.MTAN_mobilePhoneNumber = account.mobileNumber;
      data.thirdParty = third;
    } else {
      session.loginState = 'PRE_AUTHENTICATED';
    }
    data.loginState = session.loginState;
    return ok(data);
  }

  selectMethod(session, body) {
    if (session.loginState !== 'PRE_AUTHENTICATED_SELECT_2FA_METHOD' && session.loginState !== 'PRE_AUTHENTICATED_2FA') {
      return this.outOfOrder(session, 'SELECT_2FA_METHOD');
    }
    const account = this.accounts.get(session.username);
    const method = body.used2faMethod;
    const offered = account ? account.offeredMethods(session.deviceIdentifier) : [];
    const m = offered.find((o) => o.name === method);
    if (!m) return fail(STATUS.METHOD_NOT_AVAILABLE, `Method '${method}' is not offered`);
    if (m.state !== 'active') return fail(STATUS.METHOD_NOT_AVAILABLE, `Method '${method}' is ${m.state}`);
    session.selectedMethod = method;
    session.loginState = 'PRE_AUTHENTICATED_2FA';
    let code = '';
    if (method !== 'kestrix') {
      code = account.challengeFor(method);
      session.challenge = { method, challenge: code, code: account.codeFor(method) };
      this.record({ event: 'challenge', username: account.username, method, challenge: code, code: session.challenge.code });
    } else {
      session.challenge = { method, challenge: '' };
    }
    return ok({ loginState: 'PRE_AUTHENTICATED_2FA', code });
  }

  // userKey and deviceName of the last step; returns an error reply or null.
  readConcludeValues(session, account, body, entry) {
    if (!isHex(body.userKey) || body.userKey === '') return fail(STATUS.BAD_REQUEST, 'Missing "userKey"');
    const A = session.srp.A;
    const userKey = srp.aesDecrypt(session.keyBytes, srp.ivFromA(A, 32), Buffer.from(body.userKey, 'hex'));
    if (!userKey || userKey.length !== 32) {
      entry.userKeyOk = false;
      return fail(STATUS.DECRYPTION_FAILED, 'User key does not decrypt to 32 bytes');
    }
    // Another vector, salt or iteration count gives 32 bytes all the same: compare them.
    if (!crypto.timingSafeEqual(userKey, account.userKey)) {
      entry.userKeyOk = false;
      session.reset();
      return fail(STATUS.LOGIN_FAILED, 'User key does not match', { loginState: 'INVALID' });
    }
    entry.userKeyOk = true;
    if (body.deviceName !== undefined) {
      const name = isHex(body.deviceName)
        ? srp.aesDecrypt(session.keyBytes, srp.ivFromA(A, 64), Buffer.from(body.deviceName, 'hex'))
        : null;
      if (!name) return fail(STATUS.DECRYPTION_FAILED, 'Device name does not decrypt');
      entry.deviceName = name.toString('utf8');
    }
    return null;
  }

  conclude(session, body, withTan) {
    const step = withTan ? 'CONCLUDE_WITH_KEY_AND_TAN' : 'CONCLUDE_WITH_KEY';
    const expectedState = withTan ? 'PRE_AUTHENTICATED_2FA' : 'PRE_AUTHENTICATED';
    if (session.loginState !== expectedState) return this.outOfOrder(session, step);
    const account = this.accounts.get(session.username);
    if (!account) return this.outOfOrder(session, step);
    const entry = { event: 'conclude', step, username: account.username, deviceIdentifier: session.deviceIdentifier };
    const bad = this.readConcludeValues(session, account, body, entry);
    if (bad) {
      this.record(entry);
      return bad;
    }
    if (withTan) {
      entry.method = session.selectedMethod;
      entry.initKestrix = body.initKestrix === true;
      // A typed code sets the Kestrix method up for the device; the Kestrix value itself does not.
      const kestrix = session.selectedMethod === 'kestrix';
      const misfit = kestrix ? body.initKestrix !== undefined : body.initKestrix !== true;
      if (misfit || entry.deviceName === undefined) {
        this.record(entry);
        return fail(STATUS.BAD_REQUEST, misfit
          ? (kestrix ? '"initKestrix" does not go with the Kestrix method' : '"initKestrix" must be true for a typed code')
          : 'Missing "deviceName"');
      }
      const tan = isHex(body.tan) && body.tan !== ''
        ? srp.aesDecrypt(session.keyBytes, srp.ivFromA(session.srp.A, 0), Buffer.from(body.tan, 'hex'))
        : null;
      let nextKestrix = null;
      let good = false;
      if (tan) {
        const text = tan.toString('utf8');
        if (session.selectedMethod === 'kestrix') {
          const current = account.kestrix.get(session.deviceIdentifier);
          if (current) {
            const expected = srp.tanProof(session.keyBytes, current);
            good = text === expected;
            nextKestrix = expected;
          }
        } else {
          const code = account.codeFor(session.selectedMethod);
          good = text === srp.latin1Upper(code);
          // The client chains from the code as typed; the service knows it as issued.
          nextKestrix = srp.tanProof(session.keyBytes, Buffer.from(code, 'latin1').toString('hex'));
        }
      }
      entry.tanOk = good;
      if (!good) {
        session.tanAttempts++;
        this.record(entry);
        return fail(STATUS.INVALID_TAN, 'Invalid 2-factor code', { loginState: 'PRE_AUTHENTICATED_2FA' });
      }
      if (session.selectedMethod === 'kestrix' || entry.initKestrix) entry.kestrixValue = nextKestrix;
    }
    if (account.expired) {
      entry.result = 'EXPIRED';
      this.record(entry);
      session.loginState = 'EXPIRED';
      return fail(STATUS.ACCOUNT_EXPIRED, 'Account expired', { loginState: 'EXPIRED' });
    }
    if (account.inherited) {
      entry.result = 'INHERITANCE_EXECUTED';
      this.record(entry);
      session.loginState = 'INHERITANCE_EXECUTED';
      return fail(STATUS.ACCOUNT_INHERITED, 'Account inherited', { loginState: 'INHERITANCE_EXECUTED' });
    }
    // The chain moves on only with a completed login, as the client's stored value does.
    if (entry.kestrixValue) account.kestrix.set(session.deviceIdentifier, entry.kestrixValue);
    session.loginState = 'LOGGED_IN';
    session.xsrf = crypto.randomBytes(18).toString('base64url');
    entry.result = 'LOGGED_IN';
    this.record(entry);
    return ok({ loginState: 'LOGGED_IN' });
  }

  xsrfToken(session) {
    if (!session.loggedIn) return httpError(403, STATUS.NOT_LOGGED_IN, 'Not logged in');
    return ok(undefined, session.xsrf);
  }
}

module.exports = { Sessions, Session, Login, COOKIE };
