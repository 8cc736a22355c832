'use strict';
// Control interface for tests, under /__control/ on the same port. Plain JSON
// in and out: {"ok": true, ...} or HTTP 400 with {"ok": false, "error": "..."}.

const http = require('./http');

function reply(obj, status = 200) {
  return http.json(obj, status);
}

class Control {
  constructor(svc) {
    this.svc = svc;
  }

  async handle(req, url) {
    const svc = this.svc;
    let body = {};
    if (req.method === 'POST' || req.method === 'PUT' || req.method === 'DELETE') {
      const raw = await http.readBody(req);
      if (raw.length) {
        try {
          body = JSON.parse(raw.toString('utf8'));
        } catch (e) {
          return reply({ ok: false, error: 'body is not JSON' }, 400);
        }
      }
    } else {
      await http.drain(req);
    }
    const route = `${req.method} ${url.pathname.replace(/^\/__control/, '')}`;
    try {
      switch (route) {
        case 'GET /state':
          return reply({
            ok: true,
            version: svc.version,
            accounts: [...svc.accounts.accounts.values()].map((a) => a.describe()),
            sessions: svc.sessions.describe(),
            faults: svc.faults.describe(),
            logins: svc.loginLog,
            files: svc.fileLog,
          });
        case 'GET /requests':
          return reply({ ok: true, requests: svc.requestLog });
        case 'POST /requests/clear':
          svc.requestLog.length = 0;
          return reply({ ok: true });
        case 'POST /reset':
          svc.faults.reset();
          svc.sessions.clear();
          svc.accounts.reload();
          svc.requestLog.length = 0;
          svc.loginLog.length = 0;
          svc.fileLog.length = 0;
          svc.version = Object.assign({}, svc.initialVersion);
          svc.passwords.reset();
          return reply({ ok: true });
        case 'POST /fault': {
          const f = svc.faults.add(body);
          return reply({ ok: true, id: f.id });
        }
        case 'DELETE /fault':
        case 'POST /faults/clear':
          svc.faults.clear();
          return reply({ ok: true });
        case 'POST /session-invalid':
          svc.faults.sessionInvalid = body.invalid === undefined ? true : !!body.invalid;
          return reply({ ok: true, sessionInvalid: svc.faults.sessionInvalid });
        case 'POST /sessions/expire':
          svc.sessions.clear();
          return reply({ ok: true });
        case 'POST /account': {
          const a = svc.accounts.put(body);
          if (body.privateSafe !== false) svc.filesafes.ensurePrivate(a.username);
          return reply({ ok: true, account: a.describe() });
        }
        case 'POST /account/remove':
          return reply({ ok: svc.accounts.remove(body.username) });
        case 'POST /kestrix': {
          const a = svc.accounts.get(String(body.username || '').toLowerCase());
          if (!a) throw new Error(`no account '${body.username}'`);
          if (typeof body.deviceIdentifier !== 'string') throw new Error('"deviceIdentifier" needed');
          if (body.value === null || body.value === undefined) a.kestrix.delete(body.deviceIdentifier);
          else if (typeof body.value === 'string' && /^[0-9a-fA-F]*$/.test(body.value)) a.kestrix.set(body.deviceIdentifier, body.value);
          else throw new Error('"value" must be hex text or null');
          return reply({ ok: true, account: a.describe() });
        }
        case 'POST /safe':
          svc.filesafes.putSafe(body);
          return reply({ ok: true, safes: svc.filesafes.loadMeta() });
        case 'POST /safe/remove':
          svc.filesafes.removeSafe(String(body.safe_id || ''), !!body.deleteFiles);
          return reply({ ok: true, safes: svc.filesafes.loadMeta() });
        case 'GET /safes': {
          await svc.filesafes.settle();
          const safes = svc.filesafes.loadMeta().map((s) => Object.assign({}, s, svc.filesafes.describeSafe(s)));
          return reply({ ok: true, safes });
        }
        case 'POST /version':
          for (const k of ['name', 'version_compatible', 'version_latest']) {
            if (body[k] !== undefined) svc.version[k] = String(body[k]);
          }
          return reply({ ok: true, version: svc.version });
        case 'GET /passwords':
          return reply(Object.assign({ ok: true }, svc.passwords.describe()));
        case 'POST /passwords':
          if (body.passwordsMax !== undefined) {
            if (!Number.isInteger(body.passwordsMax)) throw new Error('"passwordsMax" must be an integer');
            svc.passwords.max = body.passwordsMax;
          }
          if (body.entries !== undefined) svc.passwords.seed(body.username, body.entries);
          return reply(Object.assign({ ok: true }, svc.passwords.describe()));
        case 'GET /object-id': {
          const safeId = url.searchParams.get('safe_id') || '';
          const p = (url.searchParams.get('path') || '').split('/').filter((x) => x).join('/');
          return reply({ ok: true, object_id: svc.filesafes.objectId(safeId, p) });
        }
        default:
          return reply({ ok: false, error: `unknown control call ${route}` }, 404);
      }
    } catch (e) {
      return reply({ ok: false, error: e.message }, 400);
    }
  }
}

module.exports = { Control };
