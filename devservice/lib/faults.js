'use strict';
// Fault switches that tests set per endpoint. A switch matches an endpoint name
// ("upload"), a login step ("login:VERIFY_M1") or every endpoint ("*"), and
// applies `times` times (for ever when not given).

const BODIES = ['empty', 'garbage', 'truncated', 'badpadding', 'drop', 'reset'];

// A bend carries the call out and then makes its answer lie about one row of
// the objects it lists: `path` names the row ('' the listed folder itself);
// `size`, `checksum` replace its values, `idOf` gives it the id of the row
// at that path, `rootIdOf` the root folder id of that safe; `answerWith`
// replaces the whole list by the record of the object at that path.
const BEND_KEYS = ['path', 'size', 'checksum', 'idOf', 'rootIdOf', 'answerWith'];

function checkBend(bend) {
  if (!bend || typeof bend !== 'object' || Array.isArray(bend)) throw new Error('"bend" must be an object');
  for (const key of Object.keys(bend)) {
    if (!BEND_KEYS.includes(key)) throw new Error(`unknown bend "${key}" (one of ${BEND_KEYS.join(', ')})`);
  }
  if (bend.size !== undefined && !Number.isInteger(bend.size)) throw new Error('bend "size" must be an integer');
  for (const key of ['path', 'checksum', 'idOf', 'rootIdOf', 'answerWith']) {
    if (bend[key] !== undefined && typeof bend[key] !== 'string') throw new Error(`bend "${key}" must be a text`);
  }
  if (bend.answerWith === undefined && bend.path === undefined) throw new Error('bend needs "path" or "answerWith"');
}

class Faults {
  constructor() {
    this.list = [];
    this.nextId = 1;
    this.sessionInvalid = false;
  }

  add(spec) {
    if (!spec || typeof spec.endpoint !== 'string' || spec.endpoint === '') {
      throw new Error('fault needs "endpoint"');
    }
    if (spec.body !== undefined && !BODIES.includes(spec.body)) {
      throw new Error(`unknown body "${spec.body}" (one of ${BODIES.join(', ')})`);
    }
    for (const key of ['httpStatus', 'serviceStatus', 'delayMs', 'times']) {
      if (spec[key] !== undefined && !Number.isInteger(spec[key])) throw new Error(`"${key}" must be an integer`);
    }
    if (spec.bend !== undefined) checkBend(spec.bend);
    if (spec.when !== undefined && spec.when !== 'before' && spec.when !== 'after') {
      throw new Error('"when" must be "before" or "after"');
    }
    const f = {
      id: this.nextId++,
      endpoint: spec.endpoint,
      httpStatus: spec.httpStatus,
      serviceStatus: spec.serviceStatus,
      message: typeof spec.message === 'string' ? spec.message : undefined,
      data: spec.data,
      envelope: spec.envelope,
      body: spec.body,
      iv: typeof spec.iv === 'string' ? spec.iv : undefined,
      bend: spec.bend,
      delayMs: spec.delayMs || 0,
      hang: !!spec.hang,
      when: spec.when || 'before',
      times: spec.times === undefined ? null : spec.times,
      hits: 0,
    };
    this.list.push(f);
    return f;
  }

  clear() {
    this.list = [];
  }

  reset() {
    this.clear();
    this.sessionInvalid = false;
  }

  // Takes the first live switch for the endpoint (or step) and counts it down.
  take(endpoint, step) {
    for (const f of this.list) {
      if (f.times !== null && f.times <= 0) continue;
      const hit = f.endpoint === '*' || f.endpoint === endpoint ||
        (step && f.endpoint === `${endpoint}:${step}`);
      if (!hit) continue;
      f.hits++;
      if (f.times !== null) f.times--;
      return f;
    }
    return null;
  }

  // Whether a switch replaces the reply (as opposed to only delaying it).
  static replaces(f) {
    return f.hang || f.httpStatus !== undefined || f.serviceStatus !== undefined ||
      f.body !== undefined || f.envelope !== undefined || f.iv !== undefined || f.bend !== undefined;
  }

  describe() {
    return { sessionInvalid: this.sessionInvalid, faults: this.list };
  }
}

module.exports = { Faults, BODIES };
