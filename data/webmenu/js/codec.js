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

  // The values of a packed repeated varint field, each cut to 32 bits; a
  // last value cut short ends the list.
  function packedVarints(v) {
    const values = [];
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
      values.push(value >>> 0);
    }
    return values;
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
        const values = packedVarints(f.value);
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
  // The fields of each kind message in the writer's order: [number, type,
  // label]. Types: int (int32), int8 (an int32 of a signed byte), uint,
  // float, bool, point (two floats), cell (grid point, left out at 0,0),
  // hub (grid point written even at 0,0; null when absent), text, drops
  // (repeated {tick, energy}), pickup (type + 1, -1 for none), owner (an
  // acid drop's 1-based drip place), belt (0, 59 or 60) and waiting (the
  // acid burner's second kind field).
  const kRedGuy = [
    [1, "float", "Facing"], [2, "float", "Stride phase"], [3, "float", "Walk phase"], [4, "float", "Walk rate"],
    [5, "bool", "Doomed"], [6, "int", "Death timer"], [7, "bool", "Hatched"], [8, "int", "Reserved"],
    [9, "bool", "Falling"], [10, "float", "Fall speed"], [11, "int", "Step counter"], [12, "int", "Family"],
    [13, "bool", "Killed with family"],
  ];
  const kKindFields = {
    20: [[1, "pickup", "Type"]],
    21: [[1, "bool", "Active"], [2, "bool", "Robot inside"]],
    22: kRedGuy,
    23: [[1, "float", "Vertical speed"], [2, "bool", "Doomed"], [3, "int", "Death timer"]],
    24: [[1, "int", "Drop countdown"], [2, "int", "Drop animation"], [3, "bool", "Doomed"], [4, "int", "Death timer"], [5, "int", "Tick counter"], [6, "drops", "Drops"]],
    25: [[1, "float", "Speed"], [2, "owner", "Drip"], [3, "bool", "Hit robot"]],
    26: [[1, "float", "Direction"], [2, "float", "Pace"], [3, "int", "Calm countdown"], [4, "bool", "Doomed"], [5, "int", "Death countdown"], [6, "int", "Shot countdown"], [7, "bool", "Falling"], [8, "float", "Fall speed"]],
    27: [[1, "bool", "Hacked"], [2, "int", "Fire countdown"]],
    28: kRedGuy.concat([[14, "int", "Lay countdown"], [15, "int", "Lay cooldown"]]),
    29: [[1, "point", "Velocity"], [2, "float", "Fall acceleration"], [3, "int", "Bounces"], [4, "int", "Family"]],
    30: [[1, "int", "Crystals needed"], [2, "int", "Crystals held"], [3, "bool", "Active"], [4, "cell", "Last departure"]],
    31: [[1, "bool", "Filled"], [2, "cell", "Hub cell"], [3, "bool", "Robot near"]],
    32: [[1, "int", "Facing"], [2, "bool", "Enabled"], [3, "hub", "Hub cell"], [4, "float", "Charge"], [5, "int", "Arrival cooldown"], [6, "bool", "Not its hub's"]],
    33: [[1, "point", "Direction"], [2, "float", "Speed"], [3, "float", "Speed decay"], [4, "point", "Axis factors"], [5, "point", "Spare point"], [6, "int", "Stuck count"], [7, "int", "Acid countdown"], [8, "int", "Acid period"], [9, "bool", "Doomed"], [10, "int", "Death countdown"]],
    34: [["waiting", "waiting", "Waiting"], [1, "cell", "Start cell"], [2, "bool", "Dropping"], [3, "int", "Countdown"], [4, "int", "State"], [5, "float", "Fall speed"], [6, "int", "Blocks left"], [7, "int", "End countdown"], [8, "float", "Fade"], [9, "int8", "Stage"]],
    35: [[1, "bool", "Armed"], [2, "int", "Fire countdown"]],
    36: [[1, "float", "Reach"], [2, "float", "Target reach"], [3, "int", "Hold ticks"], [4, "bool", "Doomed"], [5, "int8", "Tick cycle"]],
    37: [[1, "float", "Direction"], [2, "float", "Speed"], [3, "int", "Turn ticks"], [4, "bool", "First update"], [5, "bool", "Doomed"], [6, "int", "Die ticks"]],
    38: [],
    39: [[1, "bool", "On"], [2, "bool", "Touched"]],
    40: [[1, "text", "Text"]],
    41: [[1, "float", "Heading"], [2, "float", "Speed"], [3, "float", "Top speed"], [4, "float", "Turn rate"], [5, "int", "Chasing"], [6, "int", "Awake ticks"], [7, "float", "Size"], [8, "int", "Frame"], [9, "int8", "Beat"], [10, "float", "Squash"]],
    42: [],
    43: [[1, "point", "Velocity"]],
    44: [[1, "float", "Direction"], [2, "float", "Speed factor"], [3, "int", "Hit countdown"], [4, "bool", "Deadly"], [5, "int", "Damage"], [6, "bool", "Doomed"]],
    // A waiting acid burner keeps nothing else of its own.
    45: [["waiting", "waiting", "Waiting"]],
    46: [[1, "float", "Push speed"], [3, "bool", "Falling"], [4, "float", "Fall speed"], [5, "float", "Sink depth"], [6, "belt", "Belt"], [7, "float", "Fall distance"]],
    47: [[1, "bool", "Pressed"]],
  };
  function specOf(kind, num) {
    return (kKindFields[kind] || []).find(function (s) { return s[0] === num; }) || null;
  }
  // What a kind message holds when a field is absent.
  function blank(type) {
    if (type === "bool" || type === "waiting") return false;
    if (type === "point" || type === "cell") return { x: 0, y: 0 };
    if (type === "hub") return null;
    if (type === "text") return "";
    if (type === "drops") return [];
    if (type === "pickup") return -1;
    return 0;
  }
  function readKindField(type, f, old) {
    const varint = f.wire === 0;
    if (type === "int") return varint ? int32(f.value) : old;
    if (type === "int8") return varint ? (int32(f.value) << 24) >> 24 : old;
    if (type === "uint" || type === "owner" || type === "belt") return varint ? uint32(f.value) : old;
    if (type === "pickup") return varint ? uint32(f.value) - 1 : old;
    if (type === "bool") return varint ? f.value !== 0n : old;
    if (type === "float") return f.wire === 5 ? floatOf(f.value) : old;
    if (f.wire !== 2) return old;
    if (type === "point") return readPoint(f.value);
    if (type === "cell" || type === "hub") return readGridPoint(f.value);
    if (type === "text") {
      const end = f.value.indexOf(0);
      return new TextDecoder().decode(end < 0 ? f.value : f.value.subarray(0, end));
    }
    if (type === "drops") {
      const drop = { tick: 0, energy: 0 };
      fields(f.value).forEach(function (g) {
        if (g.wire !== 0) return;
        if (g.num === 1) drop.tick = int32(g.value);
        if (g.num === 2) drop.energy = int32(g.value);
      });
      return old.concat([drop]);
    }
    return old;
  }
  // One field of a kind message, left out as the game's writer leaves it.
  function putKindField(w, spec, value) {
    const num = spec[0];
    const type = spec[1];
    if (type === "int" || type === "int8") {
      if (value) w.int(num, value);
    } else if (type === "uint" || type === "owner" || type === "belt") {
      if (value) w.uint(num, value);
    } else if (type === "pickup") {
      if (value >= 0) w.uint(num, value + 1);
    } else if (type === "bool") {
      if (value) {
        w.key(num, 0);
        w.varint(1);
      }
    } else if (type === "float") {
      if (!isPlusZero(value)) w.float(num, value);
    } else if (type === "point") {
      const p = point(value.x, value.y);
      if (p.length) w.message(num, p);
    } else if (type === "cell") {
      const p = gridPoint(value.x, value.y);
      if (p.length) w.message(num, p);
    } else if (type === "hub") {
      if (value) w.message(num, gridPoint(value.x, value.y));
    } else if (type === "text") {
      if (value) w.message(num, new TextEncoder().encode(value));
    } else if (type === "drops") {
      value.forEach(function (drop) {
        const d = new Writer();
        if (drop.tick) d.int(1, drop.tick);
        if (drop.energy) d.int(2, drop.energy);
        const bytes = d.done();
        if (bytes.length) w.message(num, bytes);
      });
    }
  }
  // The object message's kind field: the last one in 20..47.
  function kindFieldOf(list) {
    let found = null;
    list.forEach(function (f) {
      if (f.num >= 20 && f.num <= 47) found = f;
    });
    return found;
  }
  // The values of an object's kind message by field number, each field's
  // blank where it is absent; a repeated field takes its last value.
  function kindValues(o) {
    const f = kindFieldOf(fields(o.bytes));
    return kindMessageValues(o.kind, f && f.wire === 2 ? f.value : new Uint8Array(0));
  }
  // The same of a kind message's bytes.
  function kindMessageValues(kind, bytes) {
    const values = {};
    (kKindFields[kind] || []).forEach(function (spec) {
      values[spec[0]] = blank(spec[1]);
    });
    if (kind === 34 || kind === 45) values.waiting = kind === 45;
    if (kind === 45) return values;
    fields(bytes).forEach(function (g) {
      const spec = specOf(kind, g.num);
      if (spec) values[g.num] = readKindField(spec[1], g, values[g.num]);
    });
    return values;
  }
  // A kind message from values by field number, in the writer's order.
  function kindMessage(kind, values) {
    const w = new Writer();
    if (kind === 45) return w.done();
    (kKindFields[kind] || []).forEach(function (spec) {
      if (spec[1] === "waiting") return;
      const value = values && values[spec[0]] !== undefined ? values[spec[0]] : blank(spec[1]);
      putKindField(w, spec, value);
    });
    return w.done();
  }
  // The object message with one kind field set: every other field keeps its
  // bytes, the new one goes where the writer's order puts it. "waiting"
  // turns an acid burner into the other of its two kind fields: the waiting
  // one empty, the other with the values given as awake (none: empty).
  function withKindValue(bytes, num, value, awake) {
    const list = fields(bytes);
    const kf = kindFieldOf(list);
    if (!kf) return bytes;
    let kind = kf.num;
    let inner;
    if (num === "waiting") {
      if (kind !== 34 && kind !== 45) return bytes;
      if (value === (kind === 45)) return bytes;
      kind = value ? 45 : 34;
      inner = value ? new Uint8Array(0) : kindMessage(34, awake);
    } else {
      const specs = kKindFields[kind] || [];
      const at = specs.findIndex(function (s) { return s[0] === num; });
      if (at < 0) return bytes;
      const one = new Writer();
      putKindField(one, specs[at], value);
      const put = one.done();
      const w = new Writer();
      let placed = false;
      (kf.wire === 2 ? fields(kf.value) : []).forEach(function (g) {
        if (g.num === num) return;
        const rank = specs.findIndex(function (s) { return s[0] === g.num; });
        // Fields of no known number keep their places.
        if (!placed && rank > at) {
          w.bytes(put);
          placed = true;
        }
        w.bytes(g.raw);
      });
      if (!placed) w.bytes(put);
      inner = w.done();
    }
    const out = new Writer();
    list.forEach(function (f) {
      if (f === kf) out.message(kind, inner);
      else out.bytes(f.raw);
    });
    return out.done();
  }
  // The message with one varint field set, in number order among the
  // others; 0 leaves it out.
  function withUint(bytes, num, value) {
    const out = new Writer();
    let placed = false;
    fields(bytes).forEach(function (f) {
      if (f.num === num) return;
      if (!placed && f.num > num) {
        if (value) out.uint(num, value);
        placed = true;
      }
      out.bytes(f.raw);
    });
    if (!placed && value) out.uint(num, value);
    return out.done();
  }
  // The object message with its key (field 4) set, 0 for none.
  function withKey(bytes, key) {
    return withUint(bytes, 4, key);
  }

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
  // values given by field number (options.values), a field left out where
  // none is given; options.type and options.text are a pickup's type and a
  // radio's text. The health is left to the class; the kinds that own a
  // block carry their cell.
  function objectMessage(kind, x, y, options) {
    const opts = options || {};
    const values = Object.assign({}, opts.values || {});
    if (kind === 20 && opts.type !== undefined) values[1] = opts.type | 0;
    if (kind === 40 && opts.text !== undefined) values[1] = opts.text;
    if (kind === 34 && values.waiting) kind = 45;
    const w = new Writer();
    const p = point(x * 40 + 20, y * 40 + 20);
    if (p.length) w.message(1, p);
    if (opts.key) w.uint(4, opts.key & 0xff);
    if (kKinds[kind] && kKinds[kind].block !== undefined) w.message(7, gridPoint(x, y));
    w.message(kind, kindMessage(kind, values));
    return objectOf(w.done(), null);
  }
  // A pickup object of a type (0..35) standing in a cell.
  function pickupMessage(type, x, y) {
    return objectMessage(20, x, y, { type: type });
  }

  // Places in the written list of the file's objects: null when nothing
  // moved, else old place -> new place (-1 for a removed object). The
  // places past the file's own (world.places) are objects of the editor's
  // history that the file no longer holds: an undo may bring them back.
  function placesOf(world) {
    const size = Math.max(world.objectCount || 0, world.places || 0);
    const map = new Array(size).fill(-1);
    world.objects.forEach(function (o, i) {
      if (o.origin !== null && o.origin < size) map[o.origin] = i;
    });
    return map.every(function (v, i) { return v === i; }) ? null : map;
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

  // An object of an older file taken to a newer one: map gives each old
  // place its new one (-1 when gone), and its references by place follow.
  function movedObject(o, map) {
    const origin = o.origin !== null && o.origin < map.length && map[o.origin] >= 0 ? map[o.origin] : null;
    return objectOf(o.kind === 25 ? withRef(o.bytes, 25, 2, map) : o.bytes, origin);
  }

  // The places of a phages' order field (0-based, packed or one varint);
  // null for a field of another wire type, which is no order.
  function placeList(f) {
    if (f.wire === 0) return [uint32(f.value)];
    if (f.wire !== 2) return null;
    return packedVarints(f.value);
  }
  // An order moved with its objects; a removed one leaves it.
  function movedPlaces(list, map) {
    const out = [];
    list.forEach(function (place) {
      const moved = place < map.length ? map[place] : place;
      if (moved >= 0) out.push(moved);
    });
    return out;
  }
  // The links by place outside the objects: the robot's pushed crate
  // (1-based, 0 none) and the phages' order, as the file has them.
  function fileLinks(world) {
    let pushed = 0;
    if (world.robot)
      world.robot.fields.forEach(function (f) {
        if (f.num === 33 && f.wire === 0) pushed = uint32(f.value);
      });
    let phages = [];
    world.top.forEach(function (f) {
      const list = f.num === 10 ? placeList(f) : null;
      if (list) phages = phages.concat(list);
    });
    return { pushed: pushed, phages: phages };
  }
  function movedLinks(links, map) {
    return { pushed: movedRef(links.pushed, map), phages: movedPlaces(links.phages, map) };
  }
  function sameLinks(a, b) {
    return a.pushed === b.pushed && a.phages.length === b.phages.length && a.phages.every(function (p, i) { return p === b.phages[i]; });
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
    const links = world.links || null;
    // The phages' order follows its objects; a removed one leaves it.
    const order = function (list) {
      const inner = new Writer();
      (map ? movedPlaces(list, map) : list).forEach(function (place) {
        inner.varint(place);
      });
      const bytes = inner.done();
      if (bytes.length) out.push({ num: 10, raw: field(10, bytes) });
    };
    world.top.forEach(function (f) {
      if (f.num === 6 || f.num === 7 || f.num === 8 || f.num === 11 || f.num === 12) return;
      // The objects are written from the list below; a field 9 of another
      // wire type is no object and passes through.
      if (f.num === 9 && f.wire === 2) return;
      const list = f.num === 10 && (map || links) ? placeList(f) : null;
      if (list) {
        if (!links) order(list);
        return;
      }
      out.push({ num: f.num, raw: f.raw });
    });
    if (links) order(links.phages);
    out.push({ num: 6, raw: field(6, encodeGrid(world.grid)) });
    if (world.robot) {
      let robot = withPosition(world.robot.fields, world.robot.position.x, world.robot.position.y);
      if (links) robot = withUint(robot, 33, links.pushed);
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
    movedObject: movedObject,
    fileLinks: fileLinks,
    movedLinks: movedLinks,
    sameLinks: sameLinks,
    cellOf: cellOf,
    kKinds: kKinds,
    kKindFields: kKindFields,
    kindValues: kindValues,
    kindMessageValues: kindMessageValues,
    kindMessage: kindMessage,
    withKindValue: withKindValue,
    withKey: withKey,
    kCell: 40,
    kMaxCells: kMaxCells,
  };
})();
