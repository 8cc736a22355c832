'use strict';
// What the service derives from a whole safe (its change fingerprint and the
// storage in use), kept in memory so that a request does not walk the safe.
// One walk builds it; directory watchers then name the paths that changed,
// whoever changed them (tests write into the safe directly, playing another
// device), and only those paths are looked at again before the next answer.
// Where watching is not possible (no inotify instance or watch left, the root
// missing) every refresh walks the whole safe, trying to watch it again.

const fs = require('fs');
const path = require('path');

// Two 32-bit FNV-1a hashes of one entry's text; summed over the entries they
// make a fingerprint that one changed entry updates without the others.
function entryHash(rel, type, size, mtimeMs) {
  const text = `${rel}\0${type}\0${size}\0${mtimeMs}`;
  let a = 0x811c9dc5;
  let b = 0x01000193 ^ text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    a = Math.imul(a ^ c, 0x01000193);
    b = Math.imul(b ^ c, 0x5bd1e995) ^ (b >>> 15);
  }
  return [a >>> 0, b >>> 0];
}

function statOrNull(abs) {
  try {
    return fs.statSync(abs);
  } catch (e) {
    return null;
  }
}

class SafeIndex {
  // watch: false to never use watchers (every refresh then walks).
  constructor(root, options = {}) {
    this.root = root;
    this.canWatch = options.watch !== false;
    this.note = options.note || (() => {});
    this.noted = false;
    this.top = null; // the root's node; null until built
    this.fpA = 0;
    this.fpB = 0;
    this.usedBytes = 0;
    this.count = 0;
    this.dirty = new Set(); // paths to look at again
    this.stale = true; // the next refresh walks everything
    this.watching = false;
    this.walks = 0; // whole walks so far, for the self-check
  }

  get fingerprint() {
    return `${this.count}:${this.fpA.toString(16)}:${this.fpB.toString(16)}`;
  }

  get used() {
    return this.usedBytes;
  }

  // Brings the index up to date with the disk.
  refresh() {
    if (this.stale || !this.watching) {
      this.rebuild();
      return;
    }
    if (this.dirty.size === 0) return;
    // Parents first: a new folder's scan covers its children.
    const paths = [...this.dirty].sort((x, y) => depth(x) - depth(y) || (x < y ? -1 : x > y ? 1 : 0));
    this.dirty.clear();
    for (const rel of paths) {
      this.reconcile(rel);
      if (this.stale) {
        this.rebuild();
        return;
      }
    }
  }

  // The service changed `rel` itself: look at it (and its folder) now rather
  // than when the watcher reports it.
  touch(rel) {
    if (!this.watching || this.stale) return;
    this.dirty.add(rel);
    const i = rel.lastIndexOf('/');
    this.dirty.add(i < 0 ? '' : rel.slice(0, i));
  }

  close() {
    if (this.top) this.drop(this.top, '', false);
    this.top = null;
    this.watching = false;
    this.stale = true;
  }

  // --- internals -----------------------------------------------------------

  abs(rel) {
    return rel === '' ? this.root : path.join(this.root, rel);
  }

  rebuild() {
    this.close();
    this.fpA = 0;
    this.fpB = 0;
    this.usedBytes = 0;
    this.count = 0;
    this.dirty.clear();
    this.walks++;
    const st = statOrNull(this.root);
    if (!st || !st.isDirectory()) {
      // Nothing to watch; walked again (cheaply) until the root exists.
      if (st && st.isFile()) this.top = this.addNode('', st, null);
      return;
    }
    this.watching = this.canWatch;
    this.stale = false;
    this.top = this.addNode('', st, null);
    if (this.canWatch && !this.watching) {
      // A watcher could not be set (no inotify instance or watch left, maybe
      // for a while only): the next refresh walks and tries again.
      this.drop(this.top, '', false);
      if (!this.noted) this.note(`cannot watch ${this.root}; requests walk it until it can`);
      this.noted = true;
    }
  }

  // Adds the node of `rel` (and, for a folder, everything below it).
  addNode(rel, st, parent) {
    const type = st.isDirectory() ? 'd' : st.isFile() ? 'f' : null;
    if (!type) return null;
    const size = type === 'f' ? st.size : 0;
    const [h1, h2] = entryHash(rel, type, size, st.mtimeMs);
    const node = { type, size, mtimeMs: st.mtimeMs, dev: st.dev, ino: st.ino, h1, h2, children: null, watcher: null };
    this.fpA = (this.fpA + h1) >>> 0;
    this.fpB = (this.fpB + h2) >>> 0;
    this.usedBytes += size;
    this.count++;
    if (parent) parent.children.set(rel.slice(rel.lastIndexOf('/') + 1), node);
    if (type === 'd') {
      node.children = new Map();
      // The watcher first: whatever changes after the listing is reported.
      if (this.watching) this.watch(rel, node);
      let names;
      try {
        names = fs.readdirSync(this.abs(rel)).sort();
      } catch (e) {
        names = [];
      }
      for (const n of names) {
        const childRel = rel === '' ? n : `${rel}/${n}`;
        const cst = statOrNull(this.abs(childRel));
        if (cst) this.addNode(childRel, cst, node);
      }
    }
    return node;
  }

  watch(rel, node) {
    try {
      node.watcher = fs.watch(this.abs(rel), { persistent: false }, (kind, name) => {
        if (node.watcher === null) return;
        this.dirty.add(rel);
        if (name === null || name === undefined) {
          // Unknown entry: look at the whole folder again.
          this.stale = true;
          return;
        }
        this.dirty.add(rel === '' ? String(name) : `${rel}/${name}`);
      });
      node.watcher.on('error', () => {
        this.stale = true;
      });
    } catch (e) {
      this.watching = false;
      this.stale = true;
    }
  }

  // Takes a node (and its subtree) out of the index.
  drop(node, rel, count = true) {
    if (node.watcher) {
      const w = node.watcher;
      node.watcher = null;
      w.close();
    }
    if (count) {
      this.fpA = (this.fpA - node.h1) >>> 0;
      this.fpB = (this.fpB - node.h2) >>> 0;
      this.usedBytes -= node.size;
      this.count--;
    }
    if (node.children) {
      for (const [name, child] of node.children) this.drop(child, rel === '' ? name : `${rel}/${name}`, count);
    }
  }

  lookup(rel) {
    let node = this.top;
    if (rel === '') return node;
    for (const part of rel.split('/')) {
      if (!node || !node.children) return null;
      node = node.children.get(part);
    }
    return node || null;
  }

  reconcile(rel) {
    const st = statOrNull(this.abs(rel));
    if (rel === '') {
      // The root replaced or gone: start again.
      if (!st || !st.isDirectory() || st.ino !== this.top.ino || st.dev !== this.top.dev) {
        this.stale = true;
        return;
      }
      this.update(rel, this.top, st);
      return;
    }
    const i = rel.lastIndexOf('/');
    const parent = this.lookup(i < 0 ? '' : rel.slice(0, i));
    // Below a folder that is no longer known: its own change covers this one.
    if (!parent || parent.type !== 'd') return;
    const name = rel.slice(i + 1);
    const old = parent.children.get(name) || null;
    const type = st ? (st.isDirectory() ? 'd' : st.isFile() ? 'f' : null) : null;
    if (old && type === old.type && (type === 'f' || (st.ino === old.ino && st.dev === old.dev))) {
      this.update(rel, old, st);
      return;
    }
    if (old) {
      this.drop(old, rel);
      parent.children.delete(name);
    }
    if (type) this.addNode(rel, st, parent);
  }

  // A known entry's size and time as they are now.
  update(rel, node, st) {
    const size = node.type === 'f' ? st.size : 0;
    if (size === node.size && st.mtimeMs === node.mtimeMs) {
      node.ino = st.ino;
      return;
    }
    const [h1, h2] = entryHash(rel, node.type, size, st.mtimeMs);
    this.fpA = (this.fpA - node.h1 + h1) >>> 0;
    this.fpB = (this.fpB - node.h2 + h2) >>> 0;
    this.usedBytes += size - node.size;
    Object.assign(node, { size, mtimeMs: st.mtimeMs, ino: st.ino, h1, h2 });
  }
}

function depth(rel) {
  if (rel === '') return 0;
  let n = 1;
  for (let i = 0; i < rel.length; i++) if (rel.charCodeAt(i) === 47) n++;
  return n;
}

module.exports = { SafeIndex };
