// The level editor: its refusals, references by place and kind fields, its
// pictures, history and keys, and a level built from an empty grid.
"use strict";

(function (kit) {
  const { $, menu, events, log, sleep, expect, until, eventAfter, click, shown, inWindow, state, nameOf, framed } = kit;

  Object.assign(kit.suites, {
    async editor() {
      const codec = window.qvxCodec;
      let info = await qvxCall("mine.create", { name: "Edit Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "Edit Check" });
      expect(String(info.physics) === "2", "the level is in the current format: " + JSON.stringify(info));
      // Refusals, with the game reader's texts.
      const refusals = [
        [[0x51, 0x56, 0x58], "not a .quorlet file"],
        [[0x51, 0x56, 0x58, 0x4c, 2, 0x0a, 0], "the file's encoding is unknown"],
        [[0x51, 0x56, 0x58, 0x4c, 0, 0x0a, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01], "the file is damaged"],
        [[0x51, 0x56, 0x58, 0x4c, 0, 0x0a, 0x05, 1, 2], "the file is damaged"],
      ];
      const files = await qvxCall("mine.read", { name: "Edit Check" });
      const original = window.qvxUnbase64(files.file);
      const packed = await codec.writeLevelFile(await codec.readLevelFile(original));
      if (packed[4] === 1) {
        refusals.push([Array.from(packed).concat([0]), "the file's compressed data is damaged"]);
        refusals.push([Array.from(packed.subarray(0, packed.length - 3)), "the file's compressed data is damaged"]);
      }
      for (const [bytes, text] of refusals) {
        let got = "";
        try {
          await codec.readLevelFile(Uint8Array.from(bytes));
        } catch (error) {
          got = error.message;
        }
        expect(got === text, "refusal '" + got + "' instead of '" + text + "'");
      }
      // Removing an object keeps the references by place pointing at their
      // objects: the phages' order, an acid drop's drip, the pushed crate.
      {
        const W = codec.Writer;
        const msg = function (build) {
          const w = new W();
          build(w);
          return w.done();
        };
        const obj = function (kind, inner) {
          return msg(function (w) {
            w.message(kind, inner || new Uint8Array(0));
          });
        };
        const world = msg(function (w) {
          w.uint(1, 1);
          w.uint(2, 2);
          w.message(6, msg(function (g) {
            g.uint(1, 4);
            g.uint(2, 4);
          }));
          w.message(7, msg(function (r) {
            r.uint(33, 4);
          }));
          w.message(9, obj(24));
          w.message(9, obj(41));
          w.message(9, obj(25, msg(function (k) {
            k.uint(2, 1);
          })));
          w.message(9, obj(46));
          w.message(9, obj(41));
          w.message(10, msg(function (l) {
            l.varint(4);
            l.varint(1);
          }));
        });
        const read = codec.decodeWorld(world);
        read.edited = true;
        const same = codec.encodeWorld(read);
        expect(same.length === world.length && same.every(function (b, i) { return b === world[i]; }), "objects written back in place");
        read.objects.splice(0, 1);
        const again = codec.decodeWorld(codec.encodeWorld(read));
        expect(again.objects.map(function (o) { return o.kind; }).join() === "41,25,46,41", "the drip removed");
        const order = codec.fields(codec.encodeWorld(read)).filter(function (f) { return f.num === 10; });
        expect(order.length === 1 && Array.from(order[0].value).join() === "3,0", "the phages' order follows: " + (order[0] && Array.from(order[0].value)));
        const acid = codec.fields(again.objects[1].bytes).filter(function (f) { return f.num === 25; })[0];
        expect(acid && acid.value.length === 0, "the acid drop loses its removed drip");
        const pushed = again.robot.fields.filter(function (f) { return f.num === 33; })[0];
        expect(pushed && Number(pushed.value) === 3, "the pushed crate keeps its object");
        again.objects.splice(0, 1);
        again.objects.splice(2, 1);
        again.edited = true;
        const left = codec.fields(codec.encodeWorld(again));
        expect(!left.some(function (f) { return f.num === 10; }), "an order of removed phages goes");
      }
      // Setting one kind field: the other fields, known or not, keep their
      // bytes and places; int32 negatives take ten bytes, -0.0 is written,
      // +0.0 and false are left out.
      {
        const W = codec.Writer;
        const msg = function (build) {
          const w = new W();
          build(w);
          return w.done();
        };
        const same = function (a, b) {
          return a.length === b.length && a.every(function (v, i) { return v === b[i]; });
        };
        const guy = function (inner) {
          return msg(function (w) {
            w.message(1, msg(function (p) { p.float(1, 60); }));
            w.int(2, 3);
            w.message(22, inner);
            w.uint(60, 5);
          });
        };
        const start = guy(msg(function (k) {
          k.float(1, 0.5);
          k.uint(99, 7);
          k.int(6, 4);
          k.float(10, 2);
        }));
        let bytes = codec.withKindValue(start, 6, -7);
        expect(same(bytes, guy(msg(function (k) {
          k.float(1, 0.5);
          k.uint(99, 7);
          k.int(6, -7);
          k.float(10, 2);
        }))), "a negative int set in its place");
        const seven = codec.fields(codec.fields(bytes).filter(function (f) { return f.num === 22; })[0].value).filter(function (f) { return f.num === 6; })[0];
        expect(seven.raw.length === 11, "a negative int32 takes ten bytes");
        bytes = codec.withKindValue(codec.withKindValue(codec.withKindValue(bytes, 4, -0), 1, 0), 13, true);
        expect(same(bytes, guy(msg(function (k) {
          k.uint(99, 7);
          k.float(4, -0);
          k.int(6, -7);
          k.float(10, 2);
          k.key(13, 0);
          k.varint(1);
        }))), "-0.0 written, +0.0 left out, a bool written when true");
        expect(same(codec.withKindValue(bytes, 10, 2), bytes), "a value set to itself keeps the bytes");
        const values = codec.kindValues(codec.objectOf(bytes, 0));
        expect(Object.is(values[4], -0) && values[1] === 0 && values[6] === -7 && values[13] === true && values[10] === 2, "the values read back: " + JSON.stringify(values));
        const burner = codec.objectMessage(34, 2, 2, { values: { 9: -1, 3: 7 } });
        expect(codec.kindValues(burner)[9] === -1 && codec.kindValues(burner)[3] === 7, "an int8 read back");
        const waiting = codec.objectOf(codec.withKindValue(burner.bytes, "waiting", true), null);
        expect(waiting.kind === 45 && codec.kindValues(waiting).waiting === true, "a waiting acid burner is kind 45");
        const woken = codec.objectOf(codec.withKindValue(waiting.bytes, "waiting", false, { 9: 1, 5: 1 }), null);
        expect(woken.kind === 34 && codec.kindValues(woken)[9] === 1 && codec.kindValues(woken)[5] === 1, "a woken acid burner takes the values given");
        const drip = codec.objectMessage(24, 1, 1, { values: { 6: [{ tick: 3, energy: 0 }, { tick: 0, energy: 0 }, { tick: -2, energy: 9 }] } });
        expect(JSON.stringify(codec.kindValues(drip)[6]) === '[{"tick":3,"energy":0},{"tick":-2,"energy":9}]', "drops of 0 and 0 are left out");
      }
      const t0 = performance.now();
      const world = await window.qvxEditor.open("Edit Check");
      const t1 = performance.now();
      expect(shown("editor"), "the editor shows");
      // The grid is drawn with the game's pictures: one for every tile code,
      // paint index, pickup type and object kind, the robot and the goal.
      await until(function () {
        return window.qvxEditorPictures();
      }, "the editor's pictures");
      const atlas = window.qvxEditorPictures();
      const whole = function (p) {
        return Array.isArray(p) && p.length === 6 && p[2] > 0 && p[3] > 0 && p[0] + p[2] <= atlas.width && p[1] + p[3] <= atlas.height;
      };
      expect(atlas.tiles.length === 74 && atlas.paint.length === 470 && atlas.pickups.length === 36, "the atlas holds every tile, paint and pickup");
      expect(atlas.tiles.concat(atlas.paint, atlas.pickups, [atlas.robot, atlas.goal, atlas.backdrop]).every(whole), "every picture lies in the atlas");
      expect(Object.keys(codec.kKinds).every(function (k) { return whole(atlas.kinds[k]); }), "every object kind has its picture");
      expect(world.robot && world.goal, "robot and goal read");
      const parts = window.qvxEditor.parts();
      const before = codec.encodeWorld(world);
      expect(before === parts.world || codec.contentHash(before) === codec.contentHash(parts.world), "unedited world unchanged");
      const again = await codec.readLevelFile(await codec.writeLevelFile(parts));
      expect(codec.contentHash(again.world) === codec.contentHash(parts.world) && again.name === parts.name, "container round trip");
      const t2 = performance.now();
      log("check editor opened in " + Math.round(t1 - t0) + " ms, wrote in " + Math.round(t2 - t1) + " ms");
      // 50 seeded edits, undone and redone: a step for each that changed
      // the level (an erase of an empty cell, a tile over the same tile
      // change nothing and take none).
      let seed = 12345;
      function next(n) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        return (seed >>> 8) % n;
      }
      const hashBefore = codec.contentHash(codec.encodeWorld(world));
      const tools = ["tile", "paint", "key", "erase", "robot"];
      for (let i = 0; i < 50; i += 1) {
        $("ed-tile").value = next(5);
        $("ed-paint").value = next(3);
        $("ed-key").value = 1 + next(255);
        window.qvxEditorApply(tools[next(tools.length)], next(world.grid.width), next(world.grid.height));
      }
      const edited = codec.encodeWorld(window.qvxEditor.world());
      const steps = window.qvxEditor.steps();
      expect(steps > 30 && steps <= 50, "a step for each edit that changed the level: " + steps);
      for (let i = 0; i < steps; i += 1) expect(window.qvxEditorEdits.undo(), "undo " + i);
      expect(!window.qvxEditorEdits.undo(), "no step before the first edit");
      expect(codec.contentHash(codec.encodeWorld(window.qvxEditor.world())) === hashBefore, "undone gives the original");
      for (let i = 0; i < steps; i += 1) expect(window.qvxEditorEdits.redo(), "redo " + i);
      const redone = codec.encodeWorld(window.qvxEditor.world());
      expect(redone.length === edited.length && codec.contentHash(redone) === codec.contentHash(edited), "redone gives the edits");
      // The history comes back after a reopen.
      await sleep(300);
      await window.qvxEditor.open("Edit Check");
      expect(window.qvxEditor.dirty(), "the unsaved edits came back");
      expect(window.qvxEditorEdits.undo(), "the history came back");
      for (let i = 1; i < steps; i += 1) window.qvxEditorEdits.undo();
      expect(codec.contentHash(codec.encodeWorld(window.qvxEditor.world())) === hashBefore, "the kept history undoes to the original");
      // A level changed outside the editor loses its history.
      const outside = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Edit Check" })).file));
      const changed = codec.decodeWorld(outside.world);
      changed.grid.tiles[0] = changed.grid.tiles[0] === 2 ? 3 : 2;
      changed.objects.push(codec.objectMessage(38, 2, 2));
      changed.edited = true;
      outside.world = codec.encodeWorld(changed);
      await qvxCall("mine.write", { name: "Edit Check", file: window.qvxBase64(await codec.writeLevelFile(outside)) });
      await window.qvxEditor.open("Edit Check");
      expect(!window.qvxEditor.dirty() && !window.qvxEditorEdits.undo(), "a history of another level is dropped");
      // A history of the first layout, which kept only the placed objects,
      // comes back with the file's own objects in front.
      {
        const fw = window.qvxEditor.world();
        const g = fw.grid;
        const step = function (objects) {
          return {
            width: g.width, height: g.height, tiles: Array.from(g.tiles), paint: Array.from(g.paint), keys: Array.from(g.keys),
            robot: [fw.robot.position.x, fw.robot.position.y], goal: [fw.goal.position.x, fw.goal.position.y],
            songs: fw.songs.slice(), scripts: [], tags: window.qvxEditor.parts().tags.slice(), objects: objects, edited: objects.length > 0,
          };
        };
        const own = fw.objects.length;
        const pickup = window.qvxBase64(codec.pickupMessage(3, 1, 1).bytes);
        const old = { hash: codec.contentHash(outside.world), current: step([pickup]), undo: [step([])], redo: [] };
        await qvxCall("mine.keepHistory", { name: "Edit Check", file: window.qvxBase64(new TextEncoder().encode(JSON.stringify(old))) });
        const back = await window.qvxEditor.open("Edit Check");
        expect(window.qvxEditor.dirty() && back.objects.length === own + 1 && back.objects[own].kind === 20 && back.objects[own].type === 3, "the placed pickup came back after the file's objects");
        expect(own === 1 && back.objects[0].kind === 38, "the file's coin read");
        expect(window.qvxEditorEdits.undo() && window.qvxEditor.world().objects.length === own, "its step undoes to the file's objects");
        window.qvxEditorEdits.redo();
        window.qvxEditorApply("erase", 2, 2);
        window.qvxEditorApply("erase", 1, 1);
      }
      // The keyboard edits too: arrows move the cell, Enter applies.
      window.qvxEditorApply("tile", 0, 0);
      $("ed-tile").value = 7;
      $("ed-canvas").focus();
      menu.key("ArrowRight");
      menu.key("ArrowDown");
      menu.key("Enter");
      const kw = window.qvxEditor.world().grid;
      expect(kw.tiles[kw.width + 1] === 7, "a tile set from the keyboard");
      // At the grid's edge an arrow moves the focus on to the nearest
      // control that way (the tools lie right); where none lies that way
      // (above the grid), to the control nearest the cell.
      expect(menu.key("ArrowUp") && document.activeElement === $("ed-canvas") && window.qvxEditorCursor()[1] === 0, "up to the grid's top row");
      menu.key("ArrowUp");
      expect(document.activeElement !== $("ed-canvas") && framed() && window.qvxEditorCursor()[1] === 0, "up from the top row leaves the grid: " + nameOf(document.activeElement));
      $("ed-canvas").focus();
      for (let i = 0; i <= kw.width && document.activeElement === $("ed-canvas"); i += 1) menu.key("ArrowRight");
      expect(window.qvxEditorCursor()[0] === kw.width - 1 && document.activeElement.closest(".editor-tools"), "the right edge moves the focus on to the tools: " + nameOf(document.activeElement));
      // Edits redraw only the cells around them, to the same picture.
      $("ed-kind").value = "37";
      window.qvxEditorApply("object", 3, 2);
      $("ed-paint").value = 50;
      window.qvxEditorApply("paint", 4, 2);
      window.qvxEditorApply("goal", 5, 3);
      window.qvxEditorApply("erase", 3, 2);
      const pixels = function () {
        const canvas = $("ed-canvas");
        return canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      };
      const partial = pixels();
      window.qvxEditorRedraw();
      const full = pixels();
      expect(partial.length === full.length && partial.every(function (v, i) { return v === full[i]; }), "the cells redrawn match the whole grid drawn");
      // A level built from an empty grid.
      window.qvxEditorResize(12, 8);
      const w = window.qvxEditor.world();
      for (let i = 0; i < w.grid.tiles.length; i += 1) if (w.grid.tiles[i]) window.qvxEditorApply("erase", i % 12, Math.floor(i / 12));
      $("ed-tile").value = 1;
      for (let x = 0; x < 12; x += 1) window.qvxEditorApply("tile", x, 7);
      window.qvxEditorApply("robot", 2, 6);
      window.qvxEditorApply("goal", 9, 6);
      // The form's values go to the objects placed: the pickup's type, the
      // radio's text.
      const setKind = function (kind) {
        $("ed-kind").value = String(kind);
        $("ed-kind").dispatchEvent(new Event("change"));
      };
      const setField = function (id, value) {
        const input = $(id);
        expect(input, "the form shows " + id);
        if (!input) return;
        if (input.tagName === "BUTTON") input.click();
        else {
          input.value = String(value);
          input.dispatchEvent(new Event("change"));
        }
      };
      // New objects start at their class's values, as the game writes them.
      expect(Object.keys(window.qvxKindStarts || {}).length === 27, "every kind's starting values");
      setKind(22);
      expect($("ed-f-4").value === "6" && $("ed-f-1").value === "1" && $("ed-f-6").value === "20", "a new red guy's walk rate, facing and death timer");
      setKind(34);
      expect($("ed-f-9").value === "1" && $("ed-f-waiting").textContent === "no", "a new acid burner's stage");
      setKind(20);
      setField("ed-f-1", 0);
      window.qvxEditorApply("pickup", 5, 6);
      // Every other kind of object, one to a cell in rows 1 to 3; a coin
      // placed and erased again, and a lever replaced by a radio.
      const kinds = Object.keys(codec.kKinds)
        .map(Number)
        .filter(function (k) {
          return k !== 20 && k !== 45;
        });
      $("ed-okey").value = 0;
      kinds.forEach(function (kind, n) {
        setKind(kind);
        expect($("ed-kind").value === String(kind), "the kind " + kind + " can be chosen");
        if (kind === 27) $("ed-okey").value = 5;
        if (kind === 40) setField("ed-f-1", "Hello from the editor");
        window.qvxEditorApply("object", 1 + (n % 10), 1 + Math.floor(n / 10));
        $("ed-okey").value = 0;
      });
      $("ed-kind").value = "38";
      window.qvxEditorApply("object", 1, 5);
      expect(window.qvxEditor.world().objects.length === kinds.length + 2, "the coin placed");
      window.qvxEditorApply("erase", 1, 5);
      $("ed-kind").value = "39";
      window.qvxEditorApply("object", 10, 5);
      $("ed-kind").value = "40";
      window.qvxEditorApply("object", 10, 5);
      const placed = window.qvxEditor.world().objects.map(function (o) {
        return o.kind;
      });
      expect(placed.join() === [20].concat(kinds, [40]).join(), "one object to a cell: " + placed.join());
      const gun = kinds.indexOf(35);
      expect(window.qvxEditor.world().grid.tiles[(1 + Math.floor(gun / 10)) * 12 + 1 + (gun % 10)] === 0x30, "a gun target stands on its block");
      // The kind fields of placed objects, through the Select tool's form:
      // ints (a negative one), int8s, uints, floats (-0.0), bools, a point,
      // cells, the pad's hub cell, the drip's drops, the crate's belt and a
      // key. Refused values make no step; undo and redo cover the edits.
      const pick = function (kind) {
        const at = kinds.indexOf(kind);
        window.qvxEditorApply("select", 1 + (at % 10), 1 + Math.floor(at / 10));
        const chosen = window.qvxEditorSelected();
        expect(chosen && window.qvxEditor.world().objects[chosen.index].kind === kind, "the " + kind + " selected");
      };
      const formBefore = codec.encodeWorld(window.qvxEditor.world());
      const stepsBefore = window.qvxEditor.steps();
      const formEdits = [
        [22, [["ed-f-4", "1.5"], ["ed-f-6", "-7"], ["ed-f-7", true], ["ed-f-12", "3"]]],
        [28, [["ed-f-14", "40"], ["ed-f-1", "-0.25"]]],
        [24, [["ed-f-6-add", true], ["ed-f-6-0-tick", "5"], ["ed-f-1", "12"]]],
        [29, [["ed-f-1-x", "1.25"], ["ed-f-1-y", "-2"], ["ed-f-3", "2"]]],
        [30, [["ed-f-1", "2"], ["ed-f-4-x", "3"], ["ed-f-4-y", "4"]]],
        [32, [["ed-f-3", true], ["ed-f-3-x", "10"], ["ed-f-3-y", "1"], ["ed-f-6", true]]],
        [34, [["ed-f-9", "2"], ["ed-f-5", "0.5"]]],
        [41, [["ed-f-9", "-3"], ["ed-f-3", "-0"], ["ed-f-7", "0.75"]]],
        [44, [["ed-f-key", "9"], ["ed-f-5", "-2147483648"]]],
        [46, [["ed-f-6", "60"]]],
        [21, [["ed-f-1", true]]],
      ];
      let formSteps = 0;
      formEdits.forEach(function (row) {
        pick(row[0]);
        row[1].forEach(function (e) {
          setField(e[0], e[1]);
          formSteps += 1;
        });
      });
      // An edit leaves the form and its focus in place, the value as read.
      pick(37);
      const speed = $("ed-f-2");
      speed.focus();
      setField("ed-f-2", "2.50");
      formSteps += 1;
      expect($("ed-f-2") === speed && speed.value === "2.5" && document.activeElement === speed, "an edit keeps the form and its focus");
      [[44, "ed-f-5", "4294967295", "Damage: a whole number from -2147483648 to 2147483647 is needed."],
        [44, "ed-f-key", "256", "Key: a whole number from 0 to 255 is needed."],
        [41, "ed-f-9", "300", "Beat: a whole number from -128 to 127 is needed."],
        [41, "ed-f-5", "1.5", "Chasing: a whole number from -2147483648 to 2147483647 is needed."],
        [41, "ed-f-7", "abc", "Size: a number is needed (at most 3.4e38 either way)."],
        [41, "ed-f-7", "1e39", "Size: a number is needed (at most 3.4e38 either way)."]].forEach(function (e) {
        pick(e[0]);
        const steps = window.qvxEditor.steps();
        setField(e[1], e[2]);
        expect(window.qvxEditor.steps() === steps && $("ed-note").textContent === e[3], "refused: " + e[1] + " " + e[2] + ": " + $("ed-note").textContent);
      });
      expect($("ed-f-7").value === "0.75" && $("ed-f-9").value === "-3" && $("ed-f-3").value === "-0", "the form shows the phage's values");
      expect(window.qvxEditor.steps() - stepsBefore === formSteps, "one step an edit: " + (window.qvxEditor.steps() - stepsBefore) + " of " + formSteps);
      const formAfter = codec.encodeWorld(window.qvxEditor.world());
      for (let i = 0; i < formSteps; i += 1) window.qvxEditorEdits.undo();
      const undone = codec.encodeWorld(window.qvxEditor.world());
      expect(undone.length === formBefore.length && undone.every(function (b, i) { return b === formBefore[i]; }), "the form's edits undone");
      for (let i = 0; i < formSteps; i += 1) window.qvxEditorEdits.redo();
      const redoneForm = codec.encodeWorld(window.qvxEditor.world());
      expect(redoneForm.length === formAfter.length && redoneForm.every(function (b, i) { return b === formAfter[i]; }), "the form's edits redone");
      // A waiting acid burner from the Object tool's form.
      setKind(34);
      setField("ed-f-waiting", true);
      window.qvxEditorApply("object", 7, 3);
      setField("ed-f-waiting", true);
      placed.push(45);
      // Woken through its form it takes a new burner's values; it waits again.
      window.qvxEditorApply("select", 7, 3);
      const burnerAt = function () {
        return window.qvxEditor.world().objects[window.qvxEditorSelected().index];
      };
      expect(burnerAt().kind === 45 && $("ed-f-waiting").textContent === "yes", "the waiting burner selected");
      setField("ed-f-waiting", true);
      expect(burnerAt().kind === 34 && codec.kindValues(burnerAt())[9] === 1 && $("ed-f-9").value === "1", "the burner woken");
      setField("ed-f-waiting", true);
      expect(burnerAt().kind === 45 && !$("ed-f-9"), "the burner waits again");
      $("ed-key").value = 3;
      window.qvxEditorApply("key", 4, 6);
      window.qvxEditorEdits.addScript(3, null, 1);
      window.qvxEditorEdits.setTag("tiny", true);
      window.qvxEditorEdits.setTag("easy", true);
      await window.qvxEditor.save();
      info = await qvxCall("mine.info", { name: "Edit Check" });
      expect(info.tags === "easy,tiny", "the tags saved: " + info.tags);
      expect(info.tested === false, "an edit clears tested");
      // The save's note holds until the level changes again.
      expect($("ed-note").textContent === "Saved.", "the save told: " + $("ed-note").textContent);
      expect(window.qvxEditorEdits.undo() && $("ed-facts").textContent.includes("(not saved)"), "an undo after the save");
      expect($("ed-note").textContent === "", "the save's note went with the undo: " + $("ed-note").textContent);
      window.qvxEditorEdits.redo();
      const saved = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Edit Check" })).file));
      const read = codec.decodeWorld(saved.world);
      expect(read.grid.width === 12 && read.grid.height === 8 && read.grid.keys[6 * 12 + 4] === 3, "the grid saved");
      expect(read.robot.position.x === 100 && read.robot.position.y === 260, "the robot saved in its cell's centre");
      expect(read.objects.length === kinds.length + 3 && read.scripts.length === 1, "the objects and the script saved");
      read.objects.forEach(function (o, i) {
        const want = i === 0 ? [5, 6] : i <= kinds.length ? [1 + ((i - 1) % 10), 1 + Math.floor((i - 1) / 10)] : i === kinds.length + 1 ? [10, 5] : [7, 3];
        const cell = codec.cellOf(o.position);
        expect(o.kind === placed[i] && cell.x === want[0] && cell.y === want[1], "object " + i + " read back: " + JSON.stringify(o.position));
        if (o.kind === 27) expect(o.key === 5, "the computer's key read back");
        if (o.kind === 20) expect(o.type === 0, "the pickup's type read back");
      });
      expect(read.objects[kinds.indexOf(40) + 1].text === "Hello from the editor", "the radio's text read back");
      const valuesOf = function (kind) {
        return codec.kindValues(read.objects[kinds.indexOf(kind) + 1]);
      };
      const red = valuesOf(22);
      expect(red[4] === 1.5 && red[6] === -7 && red[7] === true && red[12] === 3, "the red guy's fields read back: " + JSON.stringify(red));
      expect(JSON.stringify(valuesOf(24)[6]) === '[{"tick":5,"energy":1}]', "the drip's drops read back");
      const phage = valuesOf(41);
      expect(phage[9] === -3 && Object.is(phage[3], -0) && phage[7] === 0.75, "the phage's fields read back");
      expect(JSON.stringify(valuesOf(32)[3]) === '{"x":10,"y":1}' && valuesOf(46)[6] === 60, "the pad's hub and the crate's belt read back");
      expect(read.objects[kinds.indexOf(44) + 1].key === 9 && valuesOf(44)[5] === -2147483648, "the lazor's key and damage read back");
      expect(read.objects[kinds.length + 2].kind === 45, "the waiting acid burner read back");
      // Written again unedited, the world keeps its bytes.
      read.edited = true;
      const rewritten = codec.encodeWorld(read);
      expect(rewritten.length === saved.world.length && rewritten.every(function (b, i) { return b === saved.world[i]; }), "the saved objects write back unchanged");
      // Once saved, the drip has a place in the file that the acid drop's
      // form offers; the test below saves the tie and plays it.
      pick(25);
      const dripPlace = kinds.indexOf(24) + 2;
      expect(Array.from($("ed-f-2").options).some(function (o) { return o.value === String(dripPlace) && o.textContent === "drip at 4, 1"; }), "the saved drip is offered");
      setField("ed-f-2", dripPlace);
      const tied = window.qvxEditor.world().objects[window.qvxEditorSelected().index];
      expect(tied.kind === 25 && codec.kindValues(tied)[2] === dripPlace && $("ed-f-2").value === String(dripPlace), "the acid drop tied to its drip");
      // The cursor on a cell of its own; the test play quit from its pause
      // screen comes back to the editor, the level open, the cursor there.
      $("ed-canvas").focus();
      ["ArrowRight", "ArrowRight", "ArrowRight", "ArrowDown", "ArrowDown"].forEach(function (k) {
        menu.key(k);
      });
      const cursorBefore = window.qvxEditorCursor().join();
      let mark = events.length;
      click("ed-test");
      await eventAfter("playing", mark);
      await state(2);
      const logText = new TextDecoder().decode(window.qvxUnbase64(await qvxCall("issue.log")));
      expect(!logText.includes("Level refused"), "the game plays the saved level");
      mark = events.length;
      await qvxCall("pause");
      await eventAfter("paused", mark);
      await until(function () {
        return shown("pause");
      }, "the test's pause screen");
      click("pause-quit");
      await until(function () {
        return shown("editor");
      }, "back in the editor after the test");
      await state(0);
      expect($("ed-name").textContent === "Edit Check" && window.qvxEditorCursor().join() === cursorBefore, "the same level, the cursor on " + window.qvxEditorCursor().join());
      expect(document.activeElement === $("ed-canvas"), "the grid has the focus again");
      await qvxCall("editor.open", { name: "" });
      // The heading cuts only a name wider than its line: with the facts
      // of an edited level a short name stays whole, and a long one keeps
      // the heading in the window.
      for (const name of ["Keys only level", "The_Long_Way_Round_Through_Every_Belt_And_Crate_And_Door_Of_The_Tower"]) {
        const made = await qvxCall("mine.create", { name: name });
        if (String(made.physics) === "1") await qvxCall("mine.upgrade", { name: name });
        await window.qvxEditor.open(name);
        window.qvxEditorApply("tile", 1, 1);
        const heading = $("ed-name");
        expect($("ed-facts").textContent.includes("(not saved), 1 step to undo"), "the facts: " + $("ed-facts").textContent);
        expect(inWindow(heading.getBoundingClientRect()) && inWindow($("ed-facts").getBoundingClientRect()), name + ": the heading and its facts in the window");
        const whole = heading.scrollWidth <= heading.clientWidth;
        expect(whole === (name.length < 30), name + (whole ? " whole" : " cut") + ": " + heading.scrollWidth + " of " + heading.clientWidth);
        await qvxCall("editor.open", { name: "" });
        await qvxCall("mine.trash", { name: name });
      }
      menu.toTitle();
    },
  });
})(window.qvxCheck);
