// The level file as the editor reads and writes it: the "QVXL" container
// around the parts message (world, session, extra, name, tags), and the
// world message kept as its fields in file order. Fields the editor does not
// edit keep their bytes; an unedited world is written back unchanged.
"use strict";

(function () {
  const kMagic = [0x51, 0x56, 0x58, 0x4c];
  const kMaxCells = 1048576;
  const kMaxInflate = 64 * 1024 * 1024;

  class Damaged extends Error {}

  // ---- protobuf wire format ----
  // Reads the fields of one message: [{num, wire, start, end, value}], value
  // a BigInt (varint), a Uint8Array (length-delimited) or a 4-byte array.
  function fields(bytes) {
    const out = [];
    let at = 0;
    function varint() {
      let value = 0n;
      for (let i = 0; i < 10; i += 1) {
        if (at >= bytes.length) throw new Damaged();
        const b = bytes[at++];
        value |= BigInt(b & 0x7f) << BigInt(7 * i);
        if (!(b & 0x80)) return value;
      }
      throw new Damaged();
    }
    while (at < bytes.length) {
      const start = at;
      const key = varint();
      const num = Number(key >> 3n);
      const wire = Number(key & 7n);
      if (num === 0 || key >> 3n > 0x1fffffffn) throw new Damaged();
      let value;
      if (wire === 0) value = varint();
      else if (wire === 1) {
        if (at + 8 > bytes.length) throw new Damaged();
        value = bytes.subarray(at, at + 8);
        at += 8;
      } else if (wire === 2) {
        const length = varint();
        if (length > BigInt(bytes.length - at)) throw new Damaged();
        value = bytes.subarray(at, at + Number(length));
        at += Number(length);
      } else if (wire === 5) {
        if (at + 4 > bytes.length) throw new Damaged();
        value = bytes.subarray(at, at + 4);
        at += 4;
      } else throw new Damaged();
      out.push({ num: num, wire: wire, start: start, end: at, value: value, raw: bytes.subarray(start, at) });
    }
    return out;
  }

  // A growing byte buffer; small varints take the fast road.
  class Writer {
    constructor() {
      this.buf = new Uint8Array(256);
      this.size = 0;
    }
    room(n) {
      if (this.size + n <= this.buf.length) return;
      let length = this.buf.length * 2;
      while (length < this.size + n) length *= 2;
      const grown = new Uint8Array(length);
      grown.set(this.buf.subarray(0, this.size));
      this.buf = grown;
    }
    bytes(array) {
      this.room(array.length);
      this.buf.set(array, this.size);
      this.size += array.length;
    }
    varint(value) {
      if (typeof value === "number" && value >= 0 && value <= 0x7fffffff) {
        this.room(5);
        let v = value;
        while (v > 0x7f) {
          this.buf[this.size++] = (v & 0x7f) | 0x80;
          v >>>= 7;
        }
        this.buf[this.size++] = v;
        return;
      }
      let v = BigInt.asUintN(64, BigInt(value));
      this.room(10);
      do {
        let b = Number(v & 0x7fn);
        v >>= 7n;
        if (v) b |= 0x80;
        this.buf[this.size++] = b;
      } while (v);
    }
    key(num, wire) {
      this.varint(num * 8 + wire);
    }
    // int32: negative values sign-extended to 64 bits.
    int(num, value) {
      this.key(num, 0);
      const v = value | 0;
      this.varint(v >= 0 ? v : BigInt.asUintN(64, BigInt(v)));
    }
    uint(num, value) {
      this.key(num, 0);
      const v = value >>> 0;
      this.varint(v <= 0x7fffffff ? v : BigInt(v));
    }
    float(num, value) {
      const view = new DataView(new ArrayBuffer(4));
      view.setFloat32(0, value, true);
      this.key(num, 5);
      this.bytes(new Uint8Array(view.buffer));
    }
    message(num, bytes) {
      this.key(num, 2);
      this.varint(bytes.length);
      this.bytes(bytes);
    }
    done() {
      return this.buf.slice(0, this.size);
    }
  }

  function floatOf(four) {
    return new DataView(four.buffer, four.byteOffset, 4).getFloat32(0, true);
  }
  function int32(value) {
    return Number(BigInt.asIntN(32, value));
  }
  function uint32(value) {
    return Number(BigInt.asUintN(32, value));
  }
  // Positive zero is left out; -0.0 and NaN are written.
  function isPlusZero(value) {
    return value === 0 && 1 / value > 0;
  }
  function point(x, y) {
    const w = new Writer();
    if (!isPlusZero(x)) w.float(1, x);
    if (!isPlusZero(y)) w.float(2, y);
    return w.done();
  }
  function gridPoint(x, y) {
    const w = new Writer();
    if (x) w.int(1, x);
    if (y) w.int(2, y);
    return w.done();
  }
  function readPoint(bytes) {
    const p = { x: 0, y: 0 };
    fields(bytes).forEach(function (f) {
      if (f.wire !== 5) return;
      if (f.num === 1) p.x = floatOf(f.value);
      if (f.num === 2) p.y = floatOf(f.value);
    });
    return p;
  }
  function readGridPoint(bytes) {
    const p = { x: 0, y: 0 };
    fields(bytes).forEach(function (f) {
      if (f.wire !== 0) return;
      if (f.num === 1) p.x = int32(f.value);
      if (f.num === 2) p.y = int32(f.value);
    });
    return p;
  }

  // ---- zlib through the browser's streams ----
  async function pump(stream, bytes, limit) {
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    const written = writer.write(bytes).then(function () {
      return writer.close();
    });
    written.catch(function () {});
    const chunks = [];
    let size = 0;
    for (;;) {
      const next = await reader.read();
      if (next.done) break;
      size += next.value.length;
      if (size > limit) {
        reader.cancel().catch(function () {});
        throw new Damaged();
      }
      chunks.push(next.value);
    }
    await written;
    const out = new Uint8Array(size);
    let at = 0;
    chunks.forEach(function (c) {
      out.set(c, at);
      at += c.length;
    });
    return out;
  }

  // ---- the container ----
  async function readLevelFile(bytes) {
    if (bytes.length < 5 || kMagic.some(function (b, i) { return bytes[i] !== b; })) throw new Error("not a .quorlet file");
    let message;
    if (bytes[4] === 0) message = bytes.subarray(5);
    else if (bytes[4] === 1) {
      try {
        message = await pump(new DecompressionStream("deflate"), bytes.subarray(5), kMaxInflate);
      } catch (error) {
        throw new Error("the file's compressed data is damaged");
      }
    } else throw new Error("the file's encoding is unknown");
    const parts = { world: new Uint8Array(0), session: null, extra: null, name: "", nameBytes: null, tags: [] };
    let list;
    try {
      list = fields(message);
    } catch (error) {
      throw new Error("the file is damaged");
    }
    for (const f of list) {
      if (f.num >= 1 && f.num <= 5 && f.wire !== 2) throw new Error("the file is damaged");
      if (f.num === 1) parts.world = f.value;
      else if (f.num === 2) parts.session = f.value;
      else if (f.num === 3) parts.extra = f.value;
      else if (f.num === 4) parts.nameBytes = f.value;
      else if (f.num === 5) parts.tags.push(new TextDecoder().decode(f.value));
    }
    if (parts.nameBytes) parts.name = new TextDecoder().decode(parts.nameBytes);
    return parts;
  }

  async function writeLevelFile(parts) {
    const w = new Writer();
    w.message(1, parts.world);
    if (parts.session) w.message(2, parts.session);
    if (parts.extra) w.message(3, parts.extra);
    const name = parts.nameBytes || new TextEncoder().encode(parts.name || "");
    if (name.length) w.message(4, name);
    parts.tags.forEach(function (tag) {
      w.message(5, new TextEncoder().encode(tag));
    });
    const message = w.done();
    const packed = await pump(new CompressionStream("deflate"), message, kMaxInflate);
    const out = new Uint8Array(5 + Math.min(packed.length, message.length));
    out.set(kMagic, 0);
    if (packed.length < message.length) {
      out[4] = 1;
      out.set(packed, 5);
    } else {
      out[4] = 0;
      out.set(message, 5);
    }
    return out;
  }

  function contentHash(bytes) {
    let h = 0x811c9dc5;
    for (let i = 0; i < bytes.length; i += 1) h = Math.imul(h ^ bytes[i], 0x01000193) >>> 0;
    return h >>> 0;
  }

  // ---- the world ----
  // The writer's order of the top-level fields.
  const kOrder = [1, 2, 3, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 11, 19, 32];
  function rank(num) {
    const at = kOrder.indexOf(num);
    return at < 0 ? 1000 + num : at;
  }

  // A damaged nested message refuses the level as a whole.
  function decodeWorld(bytes) {
    try {
      return decodeWorldFields(bytes);
    } catch (error) {
      if (error instanceof Damaged) throw new Error("the level is damaged");
      throw error;
    }
  }

  function decodeWorldFields(bytes) {
    let top;
    try {
      top = fields(bytes);
    } catch (error) {
      throw new Error("the level is damaged");
    }
    const world = { original: bytes, top: top, edited: false, grid: null, robot: null, goal: null, songs: ["", "", ""], scripts: [] };
    const gridField = top.filter(function (f) { return f.num === 6 && f.wire === 2; }).pop();
    if (!gridField) throw new Error("the level has no grid");
    const grid = { width: 0, height: 0, tiles: null, paint: null, keys: null, other: [] };
    fields(gridField.value).forEach(function (f) {
      if (f.num === 1 && f.wire === 0) grid.width = uint32(f.value);
      else if (f.num === 2 && f.wire === 0) grid.height = uint32(f.value);
      else grid.other.push(f);
    });
    const cells = grid.width * grid.height;
    if (cells > kMaxCells) throw new Error("the level is too large for the editor (" + grid.width + " x " + grid.height + ")");
    grid.tiles = new Uint8Array(cells);
    grid.paint = new Uint32Array(cells);
    grid.keys = new Uint8Array(cells);
    const rest = [];
    grid.other.forEach(function (f) {
      if (f.num === 3 && f.wire === 2) {
        if (f.value.length === cells) grid.tiles.set(f.value);
        else rest.push(f);
      } else if (f.num === 4 && f.wire === 2) {
        const values = [];
        let at = 0;
        const v = f.value;
        while (at < v.length) {
          let value = 0;
          let shift = 0;
          for (;;) {
            const b = v[at++];
            value += (b & 0x7f) * Math.pow(2, shift);
            shift += 7;
            if (!(b & 0x80) || at >= v.length) break;
          }
          values.push(value >>> 0);
        }
        if (values.length === cells) grid.paint.set(values);
        else rest.push(f);
      } else if (f.num === 8 && f.wire === 2) {
        let cell = { x: 0, y: 0 };
        let key = 0;
        fields(f.value).forEach(function (g) {
          if (g.num === 1 && g.wire === 2) cell = readGridPoint(g.value);
          if (g.num === 2 && g.wire === 0) key = uint32(g.value) & 0xff;
        });
        if (cell.x >= 0 && cell.y >= 0 && cell.x < grid.width && cell.y < grid.height && key) grid.keys[cell.y * grid.width + cell.x] = key;
      } else rest.push(f);
    });
    grid.other = rest;
    world.grid = grid;
    top.forEach(function (f) {
      if (f.num === 7 && f.wire === 2) world.robot = { fields: fields(f.value), position: positionOf(f.value) };
      if (f.num === 8 && f.wire === 2) world.goal = { fields: fields(f.value), position: positionOf(f.value) };
    });
    const songs = top.filter(function (f) { return f.num === 12 && f.wire === 2; });
    songs.slice(0, 3).forEach(function (f, i) {
      world.songs[i] = new TextDecoder().decode(f.value);
    });
    top.filter(function (f) { return f.num === 11 && f.wire === 2; }).forEach(function (f) {
      world.scripts.push(scriptOf(f.value));
    });
    world.objects = top
      .filter(function (f) { return f.num === 9 && f.wire === 2; })
      .map(function (f, i) {
        return objectOf(f.value, i);
      });
    world.objectCount = world.objects.length;
    return world;
  }

  // ---- objects ----
  // The kinds by their kind-message field: the class and, for the kinds
  // that own a block, the tile code placed under them.
  const kKinds = {
    20: { name: "Pickup" }, 21: { name: "Computron" }, 22: { name: "Red guy" }, 23: { name: "Blue guy" },
    24: { name: "Drip" }, 25: { name: "Acid drop" }, 26: { name: "Boss" }, 27: { name: "Computer" },
    28: { name: "Red boss" }, 29: { name: "Red baby" }, 30: { name: "Teleporter hub", block: 0x26 },
    31: { name: "Crystal slot", block: 0x27 }, 32: { name: "Telepad" }, 33: { name: "Drip boss" },
    34: { name: "Acid burner" }, 35: { name: "Gun target", block: 0x30 }, 36: { name: "Greenguy" },
    37: { name: "Buzzoid" }, 38: { name: "Coin" }, 39: { name: "Lever" }, 40: { name: "Radio" },
    41: { name: "Phage" }, 42: { name: "Monster energy", block: 0x49 }, 43: { name: "Energy bolt" },
    44: { name: "Lazor" }, 45: { name: "Waiting acid burner" }, 46: { name: "Crate" }, 47: { name: "Crate button" },
  };
  // What the editor shows of one object message; its bytes stay as read.
  // origin: its place in the file's list, null for an object placed here.
  function objectOf(bytes, origin) {
    const o = { bytes: bytes, origin: origin, kind: 0, position: { x: 0, y: 0 }, key: 0, type: -1, text: "" };
    let kindBytes = null;
    fields(bytes).forEach(function (f) {
      if (f.num === 1 && f.wire === 2) o.position = readPoint(f.value);
      else if (f.num === 4 && f.wire === 0) o.key = uint32(f.value) & 0xff;
      else if (f.num >= 20 && f.num <= 47) {
        o.kind = f.num;
        kindBytes = f.wire === 2 ? f.value : null;
      }
    });
    if (kindBytes && (o.kind === 20 || o.kind === 40))
      fields(kindBytes).forEach(function (f) {
        if (o.kind === 20 && f.num === 1 && f.wire === 0) o.type = uint32(f.value) - 1;
        if (o.kind === 40 && f.num === 1 && f.wire === 2) o.text = new TextDecoder().decode(f.value);
      });
    return o;
  }
  function cellOf(position) {
    return { x: Math.floor(position.x / 40), y: Math.floor(position.y / 40) };
  }
  // A new object standing in a cell's centre: its kind message holds the
  // pickup type, the radio text, or nothing (the class's own start). The
  // health is left to the class; the kinds that own a block carry their cell.
  function objectMessage(kind, x, y, options) {
    const opts = options || {};
    const w = new Writer();
    const p = point(x * 40 + 20, y * 40 + 20);
    if (p.length) w.message(1, p);
    if (opts.key) w.uint(4, opts.key & 0xff);
    if (kKinds[kind] && kKinds[kind].block !== undefined) w.message(7, gridPoint(x, y));
    const inner = new Writer();
    if (kind === 20) inner.uint(1, (opts.type | 0) + 1);
    if (kind === 40 && opts.text) inner.message(1, new TextEncoder().encode(opts.text));
    w.message(kind, inner.done());
    return objectOf(w.done(), null);
  }
  // A pickup object of a type (0..35) standing in a cell.
  function pickupMessage(type, x, y) {
    return objectMessage(20, x, y, { type: type });
  }

  // Places in the written list of the file's objects: null when nothing
  // moved, else old place -> new place (-1 for a removed object).
  function placesOf(world) {
    const count = world.objectCount || 0;
    let same = true;
    const map = new Array(count).fill(-1);
    world.objects.forEach(function (o, i) {
      if (o.origin === null) return;
      map[o.origin] = i;
      if (o.origin !== i) same = false;
    });
    if (map.some(function (v) { return v < 0; })) same = false;
    return same ? null : map;
  }
  // A 1-based place reference moved with its object; 0 when it is gone.
  function movedRef(ref, map) {
    if (!ref || ref > map.length) return ref;
    return map[ref - 1] < 0 ? 0 : map[ref - 1] + 1;
  }
  // The message with one varint field of a nested message replaced.
  function withRef(bytes, outer, num, map) {
    const w = new Writer();
    fields(bytes).forEach(function (f) {
      if (outer === null ? f.num !== num || f.wire !== 0 : f.num !== outer || f.wire !== 2) {
        w.bytes(f.raw);
        return;
      }
      if (outer === null) {
        const ref = movedRef(uint32(f.value), map);
        if (ref) w.uint(num, ref);
        return;
      }
      w.message(outer, withRef(f.value, null, num, map));
    });
    return w.done();
  }

  function positionOf(bytes) {
    const f = fields(bytes).filter(function (g) { return g.num === 1 && g.wire === 2; }).pop();
    return f ? readPoint(f.value) : { x: 0, y: 0 };
  }

  function scriptOf(bytes) {
    const entry = { key: 0, song: 0, source: null, kept: bytes };
    let form = 0;
    fields(bytes).forEach(function (f) {
      if (f.num === 1 && f.wire === 0) entry.key = uint32(f.value) & 0xff;
      if (f.num === 2 && f.wire === 2) {
        form = 3;
        fields(f.value).forEach(function (g) {
          if (g.num === 1 && g.wire === 0) entry.song = uint32(g.value);
        });
      }
      if (f.num === 3 && f.wire === 2) {
        form = 2;
        entry.source = "";
        fields(f.value).forEach(function (g) {
          if (g.num === 1 && g.wire === 2) entry.source = new TextDecoder().decode(g.value);
        });
      }
    });
    if (form) entry.kept = null;
    return entry;
  }

  function encodeScript(entry) {
    if (entry.kept) return entry.kept;
    const w = new Writer();
    if (entry.key) w.uint(1, entry.key);
    if (entry.source !== null) {
      const inner = new Writer();
      if (entry.source) inner.message(1, new TextEncoder().encode(entry.source));
      const bytes = inner.done();
      if (bytes.length) w.message(3, bytes);
    } else {
      const inner = new Writer();
      if (entry.song) inner.uint(1, entry.song);
      const bytes = inner.done();
      if (bytes.length) w.message(2, bytes);
    }
    return w.done();
  }

  // A message with its field 1 (position) replaced, whole bytes.
  function withPosition(list, x, y) {
    const w = new Writer();
    const p = point(x, y);
    let placed = false;
    list.forEach(function (f) {
      if (f.num === 1) return;
      if (!placed && f.num > 1) {
        if (p.length) w.message(1, p);
        placed = true;
      }
      w.bytes(f.raw);
    });
    if (!placed && p.length) w.message(1, p);
    return w.done();
  }

  function encodeGrid(grid) {
    const w = new Writer();
    w.uint(1, grid.width);
    w.uint(2, grid.height);
    const cells = grid.width * grid.height;
    const other = grid.other.slice();
    function take(num) {
      other.filter(function (f) { return f.num === num; }).forEach(function (f) {
        w.bytes(f.raw);
      });
    }
    if (cells) {
      if (grid.tiles.some(function (t) { return t !== 0; })) w.message(3, grid.tiles);
      if (grid.paint.some(function (p) { return p !== 0; })) {
        const inner = new Writer();
        grid.paint.forEach(function (p) {
          inner.varint(p);
        });
        w.message(4, inner.done());
      }
      take(5);
      take(9);
      take(6);
    }
    take(7);
    if (cells) {
      grid.keys.forEach(function (key, index) {
        if (!key) return;
        const inner = new Writer();
        const cell = gridPoint(index % grid.width, Math.floor(index / grid.width));
        if (cell.length) inner.message(1, cell);
        inner.uint(2, key);
        w.message(8, inner.done());
      });
    }
    other.forEach(function (f) {
      if (![5, 9, 6, 7].includes(f.num)) w.bytes(f.raw);
    });
    return w.done();
  }

  // The world's bytes: the original when nothing was edited.
  function encodeWorld(world) {
    if (!world.edited) return world.original;
    const out = [];
    let songsDone = false;
    const map = placesOf(world);
    world.top.forEach(function (f) {
      if (f.num === 6 || f.num === 7 || f.num === 8 || f.num === 11 || f.num === 12) return;
      // The objects are written from the list below; a field 9 of another
      // wire type is no object and passes through.
      if (f.num === 9 && f.wire === 2) return;
      if (f.num === 10 && map) {
        // The phages' order follows its objects; a removed one leaves it.
        const list = [];
        if (f.wire === 2) {
          const v = f.value;
          let at = 0;
          while (at < v.length) {
            let value = 0;
            let shift = 0;
            for (;;) {
              const b = v[at++];
              value += (b & 0x7f) * Math.pow(2, shift);
              shift += 7;
              if (!(b & 0x80) || at >= v.length) break;
            }
            list.push(value >>> 0);
          }
        } else list.push(uint32(f.value));
        const inner = new Writer();
        list.forEach(function (place) {
          const moved = place < map.length ? map[place] : place;
          if (moved >= 0) inner.varint(moved);
        });
        const bytes = inner.done();
        if (bytes.length) out.push({ num: 10, raw: field(10, bytes) });
        return;
      }
      out.push({ num: f.num, raw: f.raw });
    });
    out.push({ num: 6, raw: field(6, encodeGrid(world.grid)) });
    if (world.robot) {
      let robot = withPosition(world.robot.fields, world.robot.position.x, world.robot.position.y);
      if (map) robot = withRef(robot, null, 33, map);
      out.push({ num: 7, raw: field(7, robot) });
    }
    if (world.goal) out.push({ num: 8, raw: field(8, withPosition(world.goal.fields, world.goal.position.x, world.goal.position.y)) });
    if (world.songs.some(function (s) { return s !== ""; })) {
      songsDone = true;
      world.songs.forEach(function (s) {
        out.push({ num: 12, raw: field(12, new TextEncoder().encode(s)) });
      });
    }
    world.scripts.forEach(function (entry) {
      out.push({ num: 11, raw: field(11, encodeScript(entry)) });
    });
    world.objects.forEach(function (o) {
      // An acid drop names its drip by place.
      const bytes = map && o.kind === 25 ? withRef(o.bytes, 25, 2, map) : o.bytes;
      out.push({ num: 9, raw: field(9, bytes) });
    });
    void songsDone;
    const sorted = out
      .map(function (f, i) { return { f: f, i: i }; })
      .sort(function (a, b) { return rank(a.f.num) - rank(b.f.num) || a.i - b.i; });
    const w = new Writer();
    sorted.forEach(function (s) {
      w.bytes(s.f.raw);
    });
    return w.done();
  }

  function field(num, bytes) {
    const w = new Writer();
    w.message(num, bytes);
    return w.done();
  }

  window.qvxCodec = {
    fields: fields,
    Writer: Writer,
    readLevelFile: readLevelFile,
    writeLevelFile: writeLevelFile,
    contentHash: contentHash,
    decodeWorld: decodeWorld,
    encodeWorld: encodeWorld,
    pickupMessage: pickupMessage,
    objectMessage: objectMessage,
    objectOf: objectOf,
    cellOf: cellOf,
    kKinds: kKinds,
    kCell: 40,
    kMaxCells: kMaxCells,
  };
})();
