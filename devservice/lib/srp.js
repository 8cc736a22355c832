'use strict';
// Server side of the SRP-6a exchange as the client speaks it: k = 3, SHA-256,
// every number hashed in its shortest big-endian form (no padding to |N|),
// K = H(S). Also the helpers for the values of the last login step, which are
// AES-256-CBC encrypted under K with vectors cut from the hex text of A.

const crypto = require('crypto');

// 1024-bit group (safe prime), generator 2.
const N = BigInt('0x' +
  'eeaf0ab9adb38dd69c33f80afa8fc5e86072618775ff3c0b9ea2314c9c256576' +
  'd674df7496ea81d3383b4813d692c6e0e0d5d8e250b98be48e495c1d6089dad1' +
  '5dc7d7b46154d6b6ce8ef4ad69b15d4982559b297bcf1885c529f566660e57ec' +
  '68edbc3c05726cc02fd4cbf4976eaa9afd5138fe8376435b9fc61d2fc0eb06e3');
const g = 2n;
const k = 3n;

function modPow(base, exp, mod) {
  let result = 1n;
  base %= mod;
  if (base < 0n) base += mod;
  while (exp > 0n) {
    if (exp & 1n) result = (result * base) % mod;
    exp >>= 1n;
    base = (base * base) % mod;
  }
  return result;
}

function mod(a, m) {
  const r = a % m;
  return r < 0n ? r + m : r;
}

// Shortest big-endian bytes; zero has none.
function toBytes(n) {
  if (n === 0n) return Buffer.alloc(0);
  let hex = n.toString(16);
  if (hex.length % 2) hex = '0' + hex;
  return Buffer.from(hex, 'hex');
}

function fromBytes(buf) {
  if (!buf || buf.length === 0) return 0n;
  return BigInt('0x' + Buffer.from(buf).toString('hex'));
}

// Lower-case hex with an even number of digits; zero gives the empty text.
function toHex(n) {
  return toBytes(n).toString('hex');
}

// Strict reading of hex text coming from the client: null when it is not hex.
function parseHex(text) {
  if (typeof text !== 'string' || !/^[0-9a-fA-F]+$/.test(text)) return null;
  return BigInt('0x' + text);
}

function sha256(...parts) {
  const h = crypto.createHash('sha256');
  for (const p of parts) h.update(p);
  return h.digest();
}

function H(...nums) {
  return fromBytes(sha256(...nums.map(toBytes)));
}

function randomBig(bytes) {
  let n = 0n;
  while (n === 0n) n = fromBytes(crypto.randomBytes(bytes));
  return n;
}

// x = H(s | H(I | ":" | P))
function computeX(identity, password, salt) {
  const inner = sha256(Buffer.from(identity + ':' + password, 'utf8'));
  return fromBytes(sha256(toBytes(salt), inner));
}

function makeVerifier(identity, password, salt) {
  return modPow(g, computeX(identity, password, salt), N);
}

function computeU(A, B) {
  return H(A, B);
}

// Server's public value: B = (k*v + g^b) mod N
function computeB(v, b) {
  return mod(k * v + modPow(g, b, N), N);
}

// S = (A * v^u)^b mod N
function serverS(A, v, u, b) {
  return modPow(mod(A * modPow(v, u, N), N), b, N);
}

function computeK(S) {
  return H(S);
}

function computeM1(identity, salt, A, B, K) {
  const hN = sha256(toBytes(N));
  const hg = sha256(toBytes(g));
  const x = Buffer.alloc(32);
  for (let i = 0; i < 32; i++) x[i] = hN[i] ^ hg[i];
  const hI = sha256(Buffer.from(identity, 'utf8'));
  return fromBytes(sha256(x, hI, toBytes(salt), toBytes(A), toBytes(B), toBytes(K)));
}

function computeM2(A, M1, K) {
  return H(A, M1, K);
}

// The transport key: K's bytes, zero-extended to the 32 bytes of AES-256.
function aesKey(keyBytes) {
  const key = Buffer.alloc(32);
  Buffer.from(keyBytes).copy(key, 0, 0, Math.min(32, keyBytes.length));
  return key;
}

// The 16-byte vector at hex position `offset` (0, 32 or 64) of A's text form.
function ivFromA(A, offset) {
  const hex = toHex(A);
  if (hex.length < offset + 32) return null;
  return Buffer.from(hex.substr(offset, 32), 'hex');
}

function aesDecrypt(keyBytes, iv, data) {
  try {
    const d = crypto.createDecipheriv('aes-256-cbc', aesKey(keyBytes), iv);
    return Buffer.concat([d.update(data), d.final()]);
  } catch (e) {
    return null;
  }
}

function aesEncrypt(keyBytes, iv, data) {
  const c = crypto.createCipheriv('aes-256-cbc', aesKey(keyBytes), iv);
  return Buffer.concat([c.update(data), c.final()]);
}

// HMAC-SHA256 keyed with K over the bytes of a hex text, as lower-case hex.
function tanProof(keyBytes, hexText) {
  return crypto.createHmac('sha256', Buffer.from(keyBytes))
    .update(Buffer.from(hexText, 'hex')).digest('hex');
}

// Upper-casing by Latin-1 rules (ß and ÿ stay as they are).
function latin1Upper(text) {
  let out = '';
  for (const ch of text) {
    const c = ch.codePointAt(0);
    if ((c >= 0x61 && c <= 0x7a) || (c >= 0xe0 && c <= 0xfe && c !== 0xf7)) {
      out += String.fromCodePoint(c - 0x20);
    } else {
      out += ch;
    }
  }
  return out;
}

// Per-login server state after IDENTIFY_USER.
class ServerLogin {
  constructor(identity, salt, verifier, A) {
    this.identity = identity;
    this.salt = salt;
    this.v = verifier;
    this.A = A;
    this.b = randomBig(32);
    this.B = computeB(this.v, this.b);
    this.K = null;
    this.keyBytes = null;
  }

  // Checks the client's proof; on success keeps K and returns M2, else null.
  verify(M1) {
    const u = computeU(this.A, this.B);
    const S = serverS(this.A, this.v, u, this.b);
    const K = computeK(S);
    const expected = computeM1(this.identity, this.salt, this.A, this.B, K);
    if (expected !== M1) return null;
    this.K = K;
    this.keyBytes = toBytes(K);
    return computeM2(this.A, M1, K);
  }
}

module.exports = {
  N, g, k, modPow, toBytes, fromBytes, toHex, parseHex, sha256, H, randomBig,
  computeX, makeVerifier, computeU, computeB, serverS, computeK, computeM1, computeM2,
  aesKey, ivFromA, aesDecrypt, aesEncrypt, tanProof, latin1Upper, ServerLogin,
};
