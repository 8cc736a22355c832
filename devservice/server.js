#!/usr/bin/env node
'use strict';
// Local HTTPS stand-in of the service's REST interface, for tests and for trying
// the client by hand. Built-in modules only.
//
//   node devservice/server.js --certs DIR --data DIR [--accounts FILE] [--port N]
//
// Prints "listening on 127.0.0.1:PORT" on stdout once it accepts connections.

const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');

const http = require('./lib/http');
const { STATUS, ok, fail, json, envelope, httpError } = http;
const { AccountStore } = require('./lib/accounts');
const { Sessions, Login, COOKIE } = require('./lib/login');
const { FileSafes } = require('./lib/filesafes');
const { Faults } = require('./lib/faults');
const { Passwords } = require('./lib/passwords');
const { Control } = require('./lib/control');

const DEFAULT_PORT = 8443;

const dec = (text) => {
  const d = http.percentDecode(text);
  return d === null ? '' : d;
};

function accountOf(svc, session) {
  return session.username ? svc.accounts.get(session.username) : null;
}

function mediaType(req) {
  return String(req.headers['content-type'] || '').split(';')[0].trim().toLowerCase();
}

// Route table. `auth`: 'none' (public), 'login' (a logged-in session and the
// anti-forgery header), `body`: 'json' when the handler needs the parsed body.
function routes(svc) {
  const fsafes = (base) => ([
    { method: 'GET', re: new RegExp(`^${base}info$`), endpoint: 'filesafes', auth: 'login',
      handle: (c) => svc.filesafes.list(c.session.username) },
    { method: 'GET', re: new RegExp(`^${base}info/([^/]+)$`), endpoint: 'listing', auth: 'login',
      handle: (c, m) => svc.filesafes.listing(c.session.username, dec(m[1]), c.req, c.url.searchParams) },
    { method: 'GET', re: new RegExp(`^${base}file/([^/]+)$`), endpoint: 'download', auth: 'login',
      handle: (c, m) => svc.filesafes.download(c.session.username, dec(m[1]), c.session.keyBytes, c.fault) },
    { method: 'POST', re: new RegExp(`^${base}file$`), endpoint: 'upload', auth: 'login', stream: true,
      type: 'application/octet-stream',
      handle: (c) => svc.filesafes.upload(c.session.username, '', c.req, c.session.keyBytes) },
    { method: 'POST', re: new RegExp(`^${base}file/([^/]+)$`), endpoint: 'newVersion', auth: 'login', stream: true,
      type: 'application/octet-stream',
      handle: (c, m) => svc.filesafes.upload(c.session.username, dec(m[1]), c.req, c.session.keyBytes) },
    { method: 'DELETE', re: new RegExp(`^${base}file/([^/]+)$`), endpoint: 'trashFile', auth: 'login',
      handle: (c, m) => svc.filesafes.trash(c.session.username, dec(m[1]), 'f', c.url.searchParams.get('mode')) },
    { method: 'DELETE', re: new RegExp(`^${base}folder/([^/]+)$`), endpoint: 'trashFolder', auth: 'login',
      handle: (c, m) => svc.filesafes.trash(c.session.username, dec(m[1]), 'd', c.url.searchParams.get('mode')) },
    { method: 'POST', re: new RegExp(`^${base}folder$`), endpoint: 'createFolder', auth: 'login',
      type: 'text/plain',
      handle: (c) => svc.filesafes.createFolder(c.session.username, c.req) },
  ]).map((r) => Object.assign(r, { module: 'files' }));
  const pwds = (base) => {
    const P = svc.passwords;
    const u = (c) => c.session.username;
    return [
      { method: 'GET', re: new RegExp(`^${base}$`), endpoint: 'passwords', auth: 'login',
        handle: (c) => P.list(u(c)) },
      { method: 'POST', re: new RegExp(`^${base}/breached$`), endpoint: 'passwordBreached', auth: 'login',
        body: 'json', type: 'application/json', handle: (c) => P.breachedIds(u(c), c.body, c.session.keyBytes) },
      { method: 'GET', re: new RegExp(`^${base}/([^/]+)$`), endpoint: 'password', auth: 'login',
        handle: (c, m) => P.get(u(c), dec(m[1]), c.session.keyBytes) },
      { method: 'POST', re: new RegExp(`^${base}$`), endpoint: 'passwordCreate', auth: 'login',
        body: 'json', type: 'application/json', handle: (c) => P.create(u(c), c.body, c.session.keyBytes) },
      { method: 'PUT', re: new RegExp(`^${base}/([^/]+)$`), endpoint: 'passwordUpdate', auth: 'login',
        body: 'json', type: 'application/json', handle: (c, m) => P.update(u(c), dec(m[1]), c.body, c.session.keyBytes) },
      { method: 'DELETE', re: new RegExp(`^${base}/([^/]+)$`), endpoint: 'passwordDelete', auth: 'login',
        handle: (c, m) => P.remove(u(c), dec(m[1])) },
    ];
  };
  const version = (c) => ok(svc.version);
  const status = (c) => (svc.faults.sessionInvalid
    ? httpError(403, STATUS.NOT_LOGGED_IN, 'Session invalid')
    : ok({}));
  return [
    { method: 'GET', re: /^\/api\/sync\/1\/public\/version$/, endpoint: 'version', auth: 'none', handle: version },
    { method: 'GET', re: /^\/rest\/public\/1\/version\/sync$/, endpoint: 'version', auth: 'none', handle: version },
    { method: 'GET', re: /^\/api\/sync\/1\/account\/clientvalidation$/, endpoint: 'sessionStatus', auth: 'login', handle: status },
    { method: 'GET', re: /^\/rest\/loggedin\/1\/clientvalidation\/loggedin$/, endpoint: 'sessionStatus', auth: 'login', handle: status },
    { method: 'POST', re: /^\/api\/sync\/1\/auth\/login$/, endpoint: 'login', auth: 'none', body: 'json',
      type: 'application/json',
      handle: (c) => svc.login.step(c.session, c.body) },
    { method: 'GET', re: /^\/api\/sync\/1\/account\/xsrfToken$/, endpoint: 'xsrfToken', auth: 'none',
      handle: (c) => svc.login.xsrfToken(c.session) },
    { method: 'POST', re: /^\/api\/sync\/1\/account\/logout$/, endpoint: 'logout', auth: 'login',
      type: 'application/x-www-form-urlencoded',
      handle: (c) => {
        svc.sessions.drop(c.session.id);
        return ok({ success: true, message: 'Logged out' });
      } },
    ...fsafes('/api/sync/1/files/'),
    ...fsafes('/rest/loggedin/3/filesafe/'),
    ...pwds('/api/sync/1/passwords'),
    ...pwds('/rest/loggedin/2/passwords'),
  ];
}

class DevService {
  constructor(opts) {
    this.opts = opts;
    this.requestLog = [];
    this.loginLog = [];
    this.fileLog = [];
    this.accounts = new AccountStore(opts.accounts);
    this.sessions = new Sessions();
    this.login = new Login(this.accounts, this.loginLog);
    this.filesafes = new FileSafes(opts.data, { log: this.fileLog, note: (t) => this.note(t) });
    this.filesafes.ensureDefaults(this.accounts.names());
    this.filesafes.loadMeta();
    this.faults = new Faults();
    this.passwords = new Passwords();
    this.version = Object.assign({ name: 'Calvenor Corvane Client', version_compatible: '1.0.0', version_latest: '1.0.0' },
      opts.version || {});
    this.initialVersion = Object.assign({}, this.version);
    this.routes = routes(this);
    this.control = new Control(this);
    this.hanging = new Set();
    this.sockets = new Set();
  }

  start() {
    const tls = {
      key: fs.readFileSync(this.opts.key),
      cert: fs.readFileSync(this.opts.cert),
      minVersion: 'TLSv1.2',
      maxVersion: 'TLSv1.2',
    };
    this.server = https.createServer(tls, (req, res) => {
      this.handle(req, res).catch((e) => {
        this.note(`internal error: ${e.stack || e}`);
        if (!res.headersSent) this.send(req, res, json(envelope(STATUS.BAD_REQUEST, `Internal error: ${e.message}`), 500));
        else res.destroy();
      });
    });
    this.server.keepAliveTimeout = 60000;
    this.server.headersTimeout = 65000;
    this.server.requestTimeout = 0;
    this.server.on('connection', (s) => {
      // As real servers do: without it small replies wait for the client's
      // delayed acknowledgement, and loopback timings measure that instead.
      s.setNoDelay(true);
      this.sockets.add(s);
      s.on('close', () => this.sockets.delete(s));
    });
    this.server.on('tlsClientError', (e) => this.note(`TLS error: ${e.message}`));
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(this.opts.port, this.opts.host, () => resolve(this.server.address().port));
    });
  }

  stop() {
    for (const res of this.hanging) res.destroy();
    for (const s of this.sockets) s.destroy();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }

  note(text) {
    if (!this.opts.quiet) process.stderr.write(`devservice: ${text}\n`);
  }

  logRequest(entry) {
    this.requestLog.push(entry);
    if (this.requestLog.length > 1000) this.requestLog.shift();
    if (this.opts.verbose) {
      this.note(`${entry.method} ${entry.path}${entry.query ? '?' + entry.query : ''} -> ${entry.httpStatus}` +
        (entry.serviceStatus !== undefined ? ` status ${entry.serviceStatus}` : '') +
        (entry.fault ? ` (fault ${entry.fault})` : ''));
    }
  }

  async handle(req, res) {
    const url = new URL(req.url, 'https://localhost');
    if (url.pathname.startsWith('/__control/')) {
      const reply = await this.control.handle(req, url);
      return this.send(req, res, reply);
    }

    const entry = {
      time: new Date().toISOString(),
      method: req.method,
      path: url.pathname,
      query: url.search.replace(/^\?/, ''),
      headers: this.loggableHeaders(req),
    };
    let route = null;
    let match = null;
    for (const r of this.routes) {
      if (r.method !== req.method) continue;
      match = r.re.exec(url.pathname);
      if (match) {
        route = r;
        break;
      }
    }
    if (!route) {
      await http.drain(req);
      const reply = httpError(404, STATUS.NOT_FOUND, `No such resource: ${req.method} ${url.pathname}`);
      entry.endpoint = null;
      return this.finish(req, res, reply, entry);
    }
    entry.endpoint = route.endpoint;

    const { session, isNew } = this.sessions.forRequest(http.parseCookies(req.headers.cookie));
    const ctx = { req, res, url, session, isNewSession: isNew, fault: null, body: null };
    entry.session = session.id;

    // The login step names its fault switches, so the body is read first.
    if (route.body === 'json') {
      const raw = await http.readBody(req);
      try {
        ctx.body = JSON.parse(raw.toString('utf8'));
      } catch (e) {
        ctx.body = null;
      }
      entry.step = ctx.body && typeof ctx.body.step === 'string' ? ctx.body.step : undefined;
      entry.body = this.loggableBody(ctx.body);
    }

    const fault = this.faults.take(route.endpoint, entry.step);
    ctx.fault = fault;
    if (fault) entry.fault = fault.id;
    // A delay "after" lets the call run first and holds its answer back: the
    // answer of a request that was still valid when it arrived.
    const delayAfter = fault && fault.delayMs && fault.when === 'after' && !Faults.replaces(fault);
    if (fault && fault.delayMs && !delayAfter) await http.sleep(fault.delayMs);

    let reply;
    const bendsDownload = fault && route.endpoint === 'download' &&
      (fault.body === 'truncated' || fault.body === 'badpadding' || fault.iv !== undefined) &&
      fault.serviceStatus === undefined && fault.envelope === undefined && fault.httpStatus === undefined;
    if (fault && Faults.replaces(fault) && fault.when === 'before' && !bendsDownload && !fault.bend) {
      if (!route.body) await http.drain(req);
      if (fault.hang) return this.hang(req, res, entry);
      reply = this.faultReply(fault, null);
    } else {
      reply = await this.run(route, ctx, match);
      if (delayAfter) await http.sleep(fault.delayMs);
      if (fault && fault.bend) {
        reply = this.bendReply(fault.bend, reply, ctx);
      } else if (fault && Faults.replaces(fault) && (fault.when === 'after' || bendsDownload)) {
        if (fault.hang) return this.hang(req, res, entry);
        reply = this.faultReply(fault, reply);
      }
    }
    // A new session is announced; one dropped meanwhile (logout) is not.
    if (isNew && this.sessions.map.has(session.id)) {
      reply.headers = Object.assign({}, reply.headers, { 'Set-Cookie': `${COOKIE}=${session.id}; Path=/; Secure; HttpOnly` });
    }
    return this.finish(req, res, reply, entry);
  }

  // Checks that come before every handler: login and anti-forgery header, content type.
  async run(route, ctx, match) {
    const { req, session } = ctx;
    const refuse = async (reply) => {
      if (!route.body) await http.drain(req);
      return reply;
    };
    if (route.auth === 'login') {
      if (!session.loggedIn) return refuse(httpError(403, STATUS.NOT_LOGGED_IN, 'Not logged in'));
      if (req.headers['x-xsrf-token'] !== session.xsrf) {
        return refuse(httpError(403, STATUS.BAD_XSRF, 'Missing or wrong X-XSRF-TOKEN'));
      }
    }
    if (route.module === 'files') {
      const account = accountOf(this, session);
      if (account && !account.fileModule) return refuse(fail(STATUS.NO_MODULE, 'The account has no file safes'));
    }
    if (route.type && mediaType(req) !== route.type) {
      return refuse(fail(STATUS.BAD_REQUEST, `Content-Type must be ${route.type}, not '${req.headers['content-type'] || ''}'`));
    }
    if (route.body === 'json' && (ctx.body === null || typeof ctx.body !== 'object' || Array.isArray(ctx.body))) {
      return fail(STATUS.BAD_REQUEST, 'Body is not a JSON object');
    }
    if (!route.body && !route.stream) await http.drain(req);
    return route.handle(ctx, match);
  }

  // The answer of a call that was carried out, with one row made to lie
  // (see faults.js). An answer without a list of objects stays as it was.
  bendReply(bend, reply, ctx) {
    if (!reply.body) return reply;
    let env;
    try {
      env = JSON.parse(reply.body.toString('utf8'));
    } catch (e) {
      return reply;
    }
    const rows = env && env.data && Array.isArray(env.data.filesafe_objects) ? env.data.filesafe_objects : null;
    if (!rows) return reply;
    if (bend.answerWith !== undefined) {
      const safeId = rows.length > 0 ? this.filesafes.parseObjectId(rows[0].object_id) : null;
      const safe = safeId ? this.filesafes.safeFor(ctx.session.username, safeId.safeId) : null;
      const entry = safe ? this.filesafes.entry(safe.safe_id, bend.answerWith) : null;
      if (entry) env.data.filesafe_objects = [this.filesafes.record(safe, entry)];
    } else {
      const row = rows.find((r) => r.path === bend.path);
      if (row) {
        if (bend.size !== undefined) row.size = bend.size;
        if (bend.checksum !== undefined) row.checksum = bend.checksum;
        if (bend.idOf !== undefined) {
          const other = rows.find((r) => r.path === bend.idOf);
          if (other) row.object_id = other.object_id;
        }
        if (bend.rootIdOf !== undefined) row.object_id = this.filesafes.objectId(bend.rootIdOf, '');
      }
    }
    return Object.assign({}, reply, { body: Buffer.from(JSON.stringify(env), 'utf8') });
  }

  faultReply(fault, base) {
    let reply;
    if (fault.envelope !== undefined) {
      reply = json(fault.envelope);
    } else if (fault.serviceStatus !== undefined) {
      reply = json(envelope(fault.serviceStatus, fault.message !== undefined ? fault.message : 'Injected fault',
        fault.data !== undefined ? fault.data : {}));
    } else if (base) {
      reply = base;
    } else if (fault.httpStatus !== undefined) {
      reply = json(envelope(STATUS.BAD_REQUEST, fault.message || `Injected HTTP ${fault.httpStatus}`));
    } else {
      reply = ok({});
    }
    if (fault.httpStatus !== undefined) reply.status = fault.httpStatus;
    if (fault.iv !== undefined) reply.headers = Object.assign({}, reply.headers, { 'X-Transport-Iv': fault.iv });
    const body = fault.body;
    if (body === 'empty' || body === 'garbage' || (body === 'truncated' && !reply.stream)) {
      if (reply.stream) reply.stream.destroy();
      let buf = reply.body || Buffer.alloc(0);
      if (body === 'empty') buf = Buffer.alloc(0);
      if (body === 'garbage') buf = Buffer.from('<html><body><h1>502 Bad Gateway</h1></body></html>\n');
      if (body === 'truncated') buf = buf.subarray(0, Math.floor(buf.length / 2));
      reply = { status: reply.status, headers: Object.assign({}, reply.headers), body: buf };
      if (body === 'garbage') reply.headers['Content-Type'] = 'text/html';
    }
    if (body === 'drop') reply.drop = true;
    if (body === 'reset') reply.reset = true;
    return reply;
  }

  hang(req, res, entry) {
    entry.httpStatus = 'hang';
    this.logRequest(entry);
    this.hanging.add(res);
    res.on('close', () => this.hanging.delete(res));
  }

  finish(req, res, reply, entry) {
    entry.httpStatus = reply.reset ? 'reset' : reply.status;
    if (reply.body && /json/.test(String((reply.headers || {})['Content-Type']))) {
      try {
        const env = JSON.parse(reply.body.toString('utf8'));
        if (env && typeof env === 'object') entry.serviceStatus = env.status;
      } catch (e) { /* bent on purpose */ }
    }
    this.logRequest(entry);
    return this.send(req, res, reply);
  }

  send(req, res, reply) {
    if (reply.reset) {
      if (reply.stream) reply.stream.destroy();
      req.socket.destroy();
      return;
    }
    const headers = Object.assign({}, reply.headers);
    if (reply.stream) {
      headers['Content-Length'] = String(reply.length);
      res.writeHead(reply.status, headers);
      if (reply.drop) {
        let sent = 0;
        const half = Math.floor(reply.length / 2);
        reply.stream.on('data', (c) => {
          if (sent >= half) return;
          res.write(c.subarray(0, Math.max(0, half - sent)));
          sent += c.length;
          if (sent >= half) {
            reply.stream.destroy();
            setTimeout(() => req.socket.destroy(), 50);
          }
        });
        return;
      }
      reply.stream.on('error', () => res.destroy());
      reply.stream.pipe(res);
      return;
    }
    const body = reply.body || Buffer.alloc(0);
    headers['Content-Length'] = String(body.length);
    res.writeHead(reply.status, headers);
    if (reply.drop) {
      res.write(body.subarray(0, Math.floor(body.length / 2)));
      setTimeout(() => req.socket.destroy(), 50);
      return;
    }
    res.end(body);
  }

  loggableHeaders(req) {
    const out = {};
    for (const [k, v] of Object.entries(req.headers)) {
      if (k === 'cookie') {
        out[k] = String(v).split(';').map((p) => p.split('=')[0].trim()).join('; ');
      } else if (k === 'x-xsrf-token') {
        out[k] = '<set>';
      } else {
        out[k] = v;
      }
    }
    return out;
  }

  // Login bodies without their secret-bearing values.
  loggableBody(body) {
    if (!body || typeof body !== 'object') return body;
    const out = {};
    for (const [k, v] of Object.entries(body)) {
      out[k] = (typeof v === 'string' && ['a', 'm1', 'userKey', 'tan', 'deviceName'].includes(k)) ? `<${v.length} chars>` : v;
    }
    return out;
  }
}

function usage() {
  return `usage: node server.js --certs DIR | --cert FILE --key FILE  [--data DIR] [--accounts FILE]
                      [--port N] [--host ADDR] [--version-latest V] [--version-compatible V]
                      [--exit-with-stdin] [--verbose] [--quiet]
  --certs DIR        folder made by scripts/devservice-certs.sh (server.pem, server.key)
  --data DIR         folder of the file safes (default: a new temporary folder)
  --accounts FILE    accounts (default: devservice/sample/accounts.json)
  --port N           port on ${'127.0.0.1'} (default ${DEFAULT_PORT}; 0 picks a free one)
  --exit-with-stdin  end when standard input closes (for tests)
`;
}

function parseArgs(argv) {
  const opts = {
    port: DEFAULT_PORT,
    host: '127.0.0.1',
    accounts: path.join(__dirname, 'sample', 'accounts.json'),
    data: null,
    version: {},
  };
  for (let i = 2; i < argv.length; i++) {
    const a = argv[i];
    const next = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    switch (a) {
      case '--port': opts.port = Number(next()); break;
      case '--host': opts.host = next(); break;
      case '--certs': {
        const d = next();
        opts.cert = path.join(d, 'server.pem');
        opts.key = path.join(d, 'server.key');
        break;
      }
      case '--cert': opts.cert = next(); break;
      case '--key': opts.key = next(); break;
      case '--data': opts.data = next(); break;
      case '--accounts': opts.accounts = next(); break;
      case '--version-latest': opts.version.version_latest = next(); break;
      case '--version-compatible': opts.version.version_compatible = next(); break;
      case '--exit-with-stdin': opts.exitWithStdin = true; break;
      case '--verbose': opts.verbose = true; break;
      case '--quiet': opts.quiet = true; break;
      case '-h': case '--help': process.stdout.write(usage()); process.exit(0); break;
      default: throw new Error(`unknown argument ${a}`);
    }
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new Error('bad --port');
  if (!opts.cert || !opts.key) throw new Error('--certs or --cert/--key are required');
  // The control interface has no login: the service stays on loopback.
  if (!/^(127\.\d+\.\d+\.\d+|::1|localhost)$/.test(opts.host)) throw new Error('--host must be a loopback address');
  return opts;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv);
  } catch (e) {
    process.stderr.write(`devservice: ${e.message}\n${usage()}`);
    process.exit(2);
  }
  if (!opts.data) opts.data = fs.mkdtempSync(path.join(os.tmpdir(), 'devservice-'));
  fs.mkdirSync(opts.data, { recursive: true });
  const svc = new DevService(opts);
  const port = await svc.start();
  process.stdout.write(`listening on ${opts.host}:${port}\n`);
  svc.note(`data folder ${path.resolve(opts.data)}, accounts ${svc.accounts.names().join(', ') || '(none)'}`);
  const stop = () => svc.stop().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  // Only a pipe tells of its writer's end; /dev/null or a terminal would not.
  let stdinIsPipe = false;
  try {
    const st = fs.fstatSync(0);
    stdinIsPipe = st.isFIFO() || st.isSocket();
  } catch (e) { /* no standard input */ }
  if (opts.exitWithStdin && !stdinIsPipe) svc.note('--exit-with-stdin ignored: standard input is not a pipe');
  if (opts.exitWithStdin && stdinIsPipe) {
    process.stdin.on('end', stop);
    process.stdin.on('error', stop);
    process.stdin.resume();
  }
}

if (require.main === module) {
  main().catch((e) => {
    process.stderr.write(`devservice: ${e.stack || e}\n`);
    process.exit(1);
  });
}

module.exports = { DevService, parseArgs };
