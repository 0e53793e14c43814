// The page's codec against the game's bytes of the built-in levels.
"use strict";

(function (kit) {
  const { log, expect } = kit;

  Object.assign(kit.suites, {
    // The built-in levels, put among the player's levels by the test, each
    // copied into a level of the check's and upgraded there by the game (the
    // player's stays as it is): decoded and written again by the page's
    // codec, each gives the game's world bytes exactly.
    async builtin() {
      const codec = window.qvxCodec;
      const names = window.qvxLevelFiles || [];
      expect(names.length === 11, "eleven built-in levels");
      const kCopy = "Codec Check";
      await qvxCall("mine.create", { name: kCopy });
      let largest = null;
      let small = null;
      for (const name of names) {
        await qvxCall("mine.write", { name: kCopy, file: (await qvxCall("mine.read", { name: name })).file });
        const info = await qvxCall("mine.upgrade", { name: kCopy });
        expect(String(info.physics) === "2", name + " upgraded");
        const bytes = window.qvxUnbase64((await qvxCall("mine.read", { name: kCopy })).file);
        if (name === "NOVICELEVEL") small = bytes;
        const t0 = performance.now();
        const parts = await codec.readLevelFile(bytes);
        const world = codec.decodeWorld(parts.world);
        const t1 = performance.now();
        world.edited = true;
        const again = codec.encodeWorld(world);
        const file = await codec.writeLevelFile(parts);
        const t2 = performance.now();
        const same = again.length === parts.world.length && again.every(function (b, i) { return b === parts.world[i]; });
        expect(same, name + ": the world written again differs");
        const back = await codec.readLevelFile(file);
        expect(codec.contentHash(back.world) === codec.contentHash(parts.world) && back.name === parts.name && back.tags.join() === parts.tags.join(), name + ": the parts written again differ");
        if (!largest || parts.world.length > largest.size) largest = { size: parts.world.length, name: name, decode: t1 - t0, encode: t2 - t1 };
      }
      await qvxCall("mine.trash", { name: kCopy });
      expect(small !== null, "NOVICELEVEL among them");
      // 2,000 seeded mutations of a packed and a plain file: each is read
      // or refused with one of the readers' texts, quickly.
      const known = ["not a .quorlet file", "the file's compressed data is damaged", "the file's encoding is unknown", "the file is damaged", "the level is damaged", "the level has no grid"];
      const plainParts = await codec.readLevelFile(small);
      const w = new codec.Writer();
      w.message(1, plainParts.world);
      const plainMessage = w.done();
      const plain = new Uint8Array(5 + plainMessage.length);
      plain.set([0x51, 0x56, 0x58, 0x4c, 0], 0);
      plain.set(plainMessage, 5);
      let seed = 2024;
      function next(n) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        return (seed >>> 8) % n;
      }
      let slowest = 0;
      let slowestAt = "";
      for (let i = 0; i < 2000; i += 1) {
        const source = i % 2 ? small : plain;
        let bytes = source.slice();
        const how = next(4);
        if (how === 0) bytes = bytes.subarray(0, next(bytes.length));
        else if (how === 1) for (let k = 0; k < 1 + next(4); k += 1) bytes[next(bytes.length)] = next(256);
        else if (how === 2) bytes[5 + next(Math.min(40, bytes.length - 5))] ^= 1 << next(8);
        else {
          const grown = new Uint8Array(bytes.length + 1 + next(8));
          grown.set(bytes, 0);
          for (let k = bytes.length; k < grown.length; k += 1) grown[k] = next(256);
          bytes = grown;
        }
        const t = performance.now();
        try {
          const parts = await codec.readLevelFile(bytes);
          codec.decodeWorld(parts.world);
        } catch (error) {
          if (!(error instanceof Error) || !(known.includes(error.message) || error.message.startsWith("the level is too large"))) {
            expect(false, "mutation " + i + " threw " + String(error && error.message));
          }
        }
        const took = performance.now() - t;
        if (took > slowest) {
          slowest = took;
          slowestAt = i + " (" + how + ", " + bytes.length + " bytes)";
        }
      }
      // Times are reported, not judged: the machine may be busy.
      log("check mutations: slowest " + slowestAt + " " + Math.round(slowest) + " ms");
      log("CHECK editor decode " + Math.round(largest.decode) + " ms, encode " + Math.round(largest.encode) + " ms (" + largest.name + ")");
    },
  });
})(window.qvxCheck);
