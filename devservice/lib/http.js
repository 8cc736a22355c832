'use strict';
// Reply values and small HTTP helpers. Handlers return a reply value instead of
// writing to the response, so that fault switches can replace or bend it.

// Service statuses of this stand-in. The client knows 10904, 10907, 10910 and
// 10911 by number; every other non-zero status is a generic failure to it.
const STATUS = {
  OK: 0,
  BAD_REQUEST: 10000,
  LOGIN_FAILED: 10001,
  LOGIN_STEP_OUT_OF_ORDER: 10002,
  INVALID_TAN: 10003,
  ACCOUNT_EXPIRED: 10004,
  ACCOUNT_INHERITED: 10005,
  METHOD_NOT_AVAILABLE: 10006,
  NOT_LOGGED_IN: 10401,
  BAD_XSRF: 10403,
  ACCESS_DENIED: 10901,
  NOT_FOUND: 10904,
  ALREADY_EXISTS: 10905,
  QUOTA_EXCEEDED: 10907,
  NO_MODULE: 10910,
  DEST_NOT_FOUND: 10911,
  DECRYPTION_FAILED: 10920,
};

function json(obj, status = 200, headers = {}) {
  return {
    status,
    headers: Object.assign({ 'Content-Type': 'application/json; charset=utf-8' }, headers),
    body: Buffer.from(JSON.stringify(obj), 'utf8'),
  };
}

function envelope(status, message, data) {
  const env = { status, message: message || '' };
  if (data !== undefined) env.data = data;
  return env;
}

function ok(data, message) {
  return json(envelope(STATUS.OK, message, data === undefined ? {} : data));
}

function fail(status, message, data) {
  return json(envelope(status, message, data));
}

// An HTTP failure; the client does not read bodies of those, the body is for people.
function httpError(httpStatus, status, message) {
  return json(envelope(status, message), httpStatus);
}

function streamReply(stream, length, headers) {
  return { status: 200, headers: Object.assign({ 'Content-Type': 'application/octet-stream' }, headers), stream, length };
}

function parseCookies(header) {
  const out = {};
  if (!header) return out;
  for (const part of header.split(';')) {
    const i = part.indexOf('=');
    if (i < 0) continue;
    out[part.slice(0, i).trim()] = part.slice(i + 1).trim();
  }
  return out;
}

// Header values arrive as Latin-1 text; raw UTF-8 bytes need reading back.
function headerUtf8(req, name) {
  const v = req.headers[name];
  if (v === undefined) return undefined;
  return Buffer.from(String(v), 'latin1').toString('utf8');
}

// Percent-decoding; null for broken escapes or broken UTF-8.
function percentDecode(text) {
  if (text === undefined) return undefined;
  try {
    return decodeURIComponent(text);
  } catch (e) {
    return null;
  }
}

// Header values that the client percent-encodes completely (all but the
// unreserved characters); anything else there is a client mistake: null.
function strictDecode(text) {
  if (text === undefined) return undefined;
  if (!/^(?:[A-Za-z0-9\-._~]|%[0-9A-Fa-f]{2})*$/.test(String(text))) return null;
  return percentDecode(String(text));
}

function readBody(req, limit = 4 * 1024 * 1024) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit) {
        reject(new Error('request body too large'));
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function drain(req) {
  return new Promise((resolve) => {
    if (req.readableEnded) return resolve();
    req.on('end', resolve);
    req.on('error', resolve);
    req.on('close', resolve);
    req.resume();
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

module.exports = {
  STATUS, json, envelope, ok, fail, httpError, streamReply, parseCookies, headerUtf8,
  percentDecode, strictDecode, readBody, drain, sleep,
};
