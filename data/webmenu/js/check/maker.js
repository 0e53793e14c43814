// The editor's history: through saves, and across a restart of the game.
"use strict";

(function (kit) {
  const { $, menu, log, expect, until, click } = kit;

  Object.assign(kit.suites, {
    // The editor as a maker uses it: undo through a save, the shortcuts,
    // one step a drag, and writes the game refuses.
    async maker() {
      const codec = window.qvxCodec;
      let info = await qvxCall("mine.create", { name: "Maker Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "Maker Check" });
      const hashOf = function () {
        return codec.contentHash(codec.encodeWorld(window.qvxEditor.world()));
      };
      await window.qvxEditor.open("Maker Check");
      const fresh = hashOf();
      $("ed-tile").value = 2;
      window.qvxEditorApply("tile", 1, 1);
      const edited = hashOf();
      await window.qvxEditor.save();
      expect(window.qvxEditor.steps() === 1 && $("ed-facts").textContent.endsWith(", 1 step to undo"), "the step stays after a save: " + $("ed-facts").textContent);
      expect(!$("ed-undo").disabled && window.qvxEditorEdits.undo(), "undo after a save");
      expect(hashOf() === fresh && window.qvxEditor.dirty(), "undone through the save to the fresh level");
      expect(window.qvxEditorEdits.redo() && hashOf() === edited, "redone to the saved level");
      // Objects saved, one removed and saved again: undone, the acid drop
      // still names its own drip.
      const setKind = function (kind) {
        $("ed-kind").value = String(kind);
        $("ed-kind").dispatchEvent(new Event("change"));
      };
      setKind(24);
      window.qvxEditorApply("object", 2, 1);
      window.qvxEditorApply("object", 3, 1);
      await window.qvxEditor.save();
      const dripAt = function (objects, x) {
        return objects.findIndex(function (o) {
          return o.kind === 24 && codec.cellOf(o.position).x === x;
        });
      };
      let objects = window.qvxEditor.world().objects;
      setKind(25);
      const tie = $("ed-f-2");
      tie.value = String(dripAt(objects, 3) + 1);
      tie.dispatchEvent(new Event("change"));
      window.qvxEditorApply("object", 4, 1);
      await window.qvxEditor.save();
      window.qvxEditorApply("erase", 2, 1);
      await window.qvxEditor.save();
      expect(window.qvxEditorEdits.undo(), "undo the removal");
      await window.qvxEditor.save();
      const saved = codec.decodeWorld((await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Maker Check" })).file))).world);
      objects = saved.objects;
      const drop = objects.find(function (o) {
        return o.kind === 25;
      });
      expect(dripAt(objects, 2) >= 0 && drop && codec.kindValues(drop)[2] === dripAt(objects, 3) + 1, "the drop names its drip after the undo: " + (drop && codec.kindValues(drop)[2]));
      // The named drip itself erased and saved: an undo brings it back with
      // the drop's tie, saved or not; a redo takes both away again; the
      // steps kept with the level do the same after it is opened again.
      const fileWorld = async function () {
        return codec.decodeWorld((await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Maker Check" })).file))).world);
      };
      const tieIn = function (list) {
        const acid = list.find(function (o) {
          return o.kind === 25;
        });
        return acid ? codec.kindValues(acid)[2] : -1;
      };
      const tiedSaved = async function (want, text) {
        await window.qvxEditor.save();
        const list = (await fileWorld()).objects;
        const drip = dripAt(list, 3);
        expect(want ? drip >= 0 && tieIn(list) === drip + 1 : drip < 0 && tieIn(list) === 0, text + ": the drop names " + tieIn(list) + ", the drip stands at " + drip);
      };
      window.qvxEditorApply("erase", 3, 1);
      await tiedSaved(false, "the named drip erased");
      expect(window.qvxEditorEdits.undo(), "undo the named drip's removal");
      expect(tieIn(codec.decodeWorld(codec.encodeWorld(window.qvxEditor.world())).objects) === dripAt(window.qvxEditor.world().objects, 3) + 1, "undone, the drop names its drip before a save");
      window.qvxEditorApply("select", 4, 1);
      const tied = $("ed-f-2");
      expect(tied && tied.options[tied.selectedIndex].textContent === "drip at 3, 1", "the drop's form shows its drip: " + (tied && tied.options[tied.selectedIndex].textContent));
      await tiedSaved(true, "undone through a save");
      expect(window.qvxEditorEdits.redo(), "redo the removal");
      await tiedSaved(false, "redone");
      expect(window.qvxEditorEdits.undo(), "undo it again");
      await tiedSaved(true, "undone again");
      await window.qvxEditor.keep();
      await window.qvxEditor.open("Maker Check");
      expect(window.qvxEditorEdits.redo() && window.qvxEditorEdits.undo(), "the kept steps redo and undo");
      await tiedSaved(true, "undone after opening again");
      // The robot's pushed crate and the phages' order name objects by place
      // too: a crate and a phage erased and saved come back with them.
      {
        const W = codec.Writer;
        const one = function (build) {
          const w = new W();
          build(w);
          return codec.fields(w.done())[0];
        };
        const file = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "Maker Check" })).file));
        const made = codec.decodeWorld(file.world);
        const n = made.objects.length;
        made.objects.push(codec.objectMessage(46, 5, 1), codec.objectMessage(41, 6, 1), codec.objectMessage(41, 7, 1));
        made.robot.fields.push(one(function (w) {
          w.uint(33, n + 1);
        }));
        made.top.push(one(function (w) {
          const list = new W();
          list.varint(n + 2);
          list.varint(n + 1);
          w.message(10, list.done());
        }));
        made.edited = true;
        file.world = codec.encodeWorld(made);
        await qvxCall("mine.write", { name: "Maker Check", file: window.qvxBase64(await codec.writeLevelFile(file)) });
      }
      const linkedSaved = async function (want, text) {
        await window.qvxEditor.save();
        const w = await fileWorld();
        const at = function (kind, x) {
          return w.objects.findIndex(function (o) {
            return o.kind === kind && codec.cellOf(o.position).x === x;
          });
        };
        const pushed = w.robot.fields
          .filter(function (f) {
            return f.num === 33;
          })
          .map(function (f) {
            return Number(f.value);
          })
          .join();
        const order = w.top
          .filter(function (f) {
            return f.num === 10;
          })
          .map(function (f) {
            return Array.from(f.value).join();
          })
          .join(";");
        const crate = at(46, 5);
        const phages = [at(41, 7), at(41, 6)];
        const good = want
          ? crate >= 0 && phages[1] >= 0 && pushed === String(crate + 1) && order === phages.join()
          : crate < 0 && phages[1] < 0 && pushed === "" && order === String(phages[0]);
        expect(good, text + ": the robot pushes " + pushed + " (the crate at " + crate + "), the phages' order " + order + " (the phages at " + phages.join() + ")");
      };
      await window.qvxEditor.open("Maker Check");
      window.qvxEditorApply("erase", 5, 1);
      window.qvxEditorApply("erase", 6, 1);
      await linkedSaved(false, "the crate and a phage erased");
      // A kept history that holds objects the file dropped is of a form an
      // older reader drops; one that does not fit its level is left out with
      // a word, the level as saved: also a grid's runs that overfill it by a
      // big count in a few bytes.
      {
        const stepsKept = window.qvxEditor.steps();
        await window.qvxEditor.keep();
        const text = new TextDecoder().decode(window.qvxUnbase64(await qvxCall("mine.history", { name: "Maker Check" })));
        const good = JSON.parse(text);
        const count = window.qvxEditor.world().objectCount;
        expect(good.form === 4 && good.places > count && good.undo.some(function (s) { return s.links; }), "the history keeps the dropped objects' places and links: form " + good.form + ", places " + good.places + " of " + count);
        const fileHash = codec.contentHash(codec.encodeWorld(await fileWorld()));
        // The last step as one of cells of the grid it applies to.
        const topCells = function (h) {
          const s = h.undo[h.undo.length - 1];
          delete s.runs;
          s.width = h.current.width;
          s.height = h.current.height;
          s.cells = [];
          return s;
        };
        const bad = [
          ["places", function (h) { h.places = 1e12; }],
          ["places", function (h) { h.places = 2.5; }],
          ["places", function (h) { h.places = "9"; }],
          ["origin", function (h) { h.undo[0].objects[0][0] = h.places; }],
          ["origin", function (h) { h.undo[0].objects[0][0] = -1; }],
          ["bytes", function (h) { h.undo[0].objects[0][1] = 7; }],
          ["links", function (h) { h.undo[0].links = { pushed: -1, phages: [] }; }],
          ["links", function (h) { h.undo[0].links = { pushed: 0, phages: ["0"] }; }],
          ["links", function (h) { h.undo[0].links = null; }],
          ["steps", function (h) { h.undo = {}; }],
          ["runs", function (h) { h.current.runs[3] = 1e12; }],
          ["runs", function (h) { h.current.runs.pop(); }],
          ["runs", function (h) { h.current.runs.push(0, 0, 0, 1); }],
          ["runs", function (h) { h.current.runs[3] = 0; }],
          ["cells", function (h) { const s = topCells(h); s.cells = [s.width * s.height, 0, 0, 0]; }],
          ["cells", function (h) { topCells(h).cells = [0, 256, 0, 0]; }],
          ["cells", function (h) { topCells(h).cells = [0.5, 1, 0, 0]; }],
          ["cells", function (h) { const s = topCells(h); s.width += 1; s.cells = []; }],
          ["grid", function (h) { delete topCells(h).cells; }],
          ["current", function (h) { h.current.edited = true; h.current.objects = [[null, "////"]]; }],
          ["text", null],
        ];
        for (const [what, change] of bad) {
          let written = "{";
          if (change) {
            const h = JSON.parse(text);
            change(h);
            written = JSON.stringify(h);
          }
          await qvxCall("mine.keepHistory", { name: "Maker Check", file: window.qvxBase64(new TextEncoder().encode(written)) });
          await window.qvxEditor.open("Maker Check");
          expect(window.qvxEditor.steps() === 0 && !window.qvxEditor.dirty() && hashOf() === fileHash, "a history with bad " + what + " is left out, the level as saved");
          expect($("ed-note").textContent === "The undo steps kept with this level could not be read; they were left out.", "a history with bad " + what + " is told: " + $("ed-note").textContent);
        }
        await qvxCall("mine.keepHistory", { name: "Maker Check", file: window.qvxBase64(new TextEncoder().encode(text)) });
        await window.qvxEditor.open("Maker Check");
        expect(window.qvxEditor.steps() === stepsKept && $("ed-note").textContent === "", "the history that fits comes back: " + window.qvxEditor.steps() + " of " + stepsKept);
      }
      expect(window.qvxEditorEdits.undo() && window.qvxEditorEdits.undo(), "undo both removals");
      await linkedSaved(true, "undone through a save");
      expect(window.qvxEditorEdits.redo() && window.qvxEditorEdits.redo(), "redo both removals");
      await linkedSaved(false, "redone");
      window.qvxEditorEdits.undo();
      window.qvxEditorEdits.undo();
      await window.qvxEditor.keep();
      await window.qvxEditor.open("Maker Check");
      await linkedSaved(true, "undone, kept and opened again");
      // The crate's removal redone and saved: the steps below have one to
      // undo.
      expect(window.qvxEditorEdits.redo(), "redo the crate's removal");
      await window.qvxEditor.save();
      // The kept history starts from the saved file: its steps come back.
      const steps = window.qvxEditor.steps();
      await window.qvxEditor.keep();
      await window.qvxEditor.open("Maker Check");
      expect(window.qvxEditor.steps() === steps && !window.qvxEditor.dirty(), "the steps come back with the saved level");
      // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
      const press = function (key, shift) {
        $("ed-canvas").dispatchEvent(new KeyboardEvent("keydown", { key: key, code: "Key" + key.toUpperCase(), ctrlKey: true, shiftKey: !!shift, bubbles: true, cancelable: true }));
      };
      const top = hashOf();
      $("ed-canvas").focus();
      press("z");
      expect(window.qvxEditor.steps() === steps - 1 && hashOf() !== top, "Ctrl+Z undoes");
      press("y");
      expect(window.qvxEditor.steps() === steps && hashOf() === top, "Ctrl+Y redoes");
      press("z");
      press("Z", true);
      expect(window.qvxEditor.steps() === steps && hashOf() === top, "Ctrl+Shift+Z redoes");
      // One drag of the mouse over four cells: one step.
      Array.from(document.querySelectorAll("#ed-tools button")).find(function (b) {
        return b.textContent === "Tiles";
      }).click();
      $("ed-tile").value = 3;
      const canvas = $("ed-canvas");
      const mouse = function (type, target, x, y) {
        const rect = canvas.getBoundingClientRect();
        target.dispatchEvent(new MouseEvent(type, { clientX: rect.left + x * 20 + 10, clientY: rect.top + y * 20 + 10, bubbles: true }));
      };
      const before = hashOf();
      mouse("mousedown", canvas, 1, 3);
      [2, 3, 4].forEach(function (x) {
        mouse("mousemove", canvas, x, 3);
      });
      mouse("mouseup", document, 4, 3);
      const g = window.qvxEditor.world().grid;
      expect([1, 2, 3, 4].every(function (x) { return g.tiles[3 * g.width + x] === 3; }), "the drag painted four cells");
      expect(window.qvxEditor.steps() === steps + 1, "one step for the drag: " + (window.qvxEditor.steps() - steps));
      window.qvxEditorEdits.undo();
      expect(hashOf() === before, "one undo takes the whole drag back");
      // A drag that changes nothing (the same tile over the painted cells)
      // takes no step and leaves the saved level saved.
      window.qvxEditorEdits.redo();
      await window.qvxEditor.save();
      const stepsSaved = window.qvxEditor.steps();
      mouse("mousedown", canvas, 1, 3);
      [2, 3, 4].forEach(function (x) {
        mouse("mousemove", canvas, x, 3);
      });
      mouse("mouseup", document, 4, 3);
      expect(window.qvxEditor.steps() === stepsSaved && !window.qvxEditor.dirty() && !$("ed-facts").textContent.includes("(not saved)"), "a drag that changes nothing: " + $("ed-facts").textContent);
      window.qvxEditorEdits.undo();
      // A level gone behind the editor's back: the history is refused; the
      // save asks, Cancel framed: Cancel keeps the edits, and Save it again
      // brings the level back with them.
      window.qvxEditorEdits.redo();
      await window.qvxEditor.keep();
      await qvxCall("mine.trash", { name: "Maker Check" });
      window.qvxEditorApply("tile", 5, 3);
      await window.qvxEditor.keep();
      expect($("ed-note").textContent === "The undo steps were not kept: its file is gone (removed or renamed outside the game). Save puts the level back with your edits, and keeps the steps.", "the history's refusal shown: " + $("ed-note").textContent);
      const asked = function () {
        return menu.current() === "ed-conflict";
      };
      click("ed-save");
      await until(asked, "the save asks about the level gone");
      expect($("ec-title").textContent === "Maker Check is gone" && document.activeElement === $("ec-cancel"), "the question: " + $("ec-title").textContent + ", framed " + document.activeElement.id);
      click("ec-cancel");
      await until(function () {
        return menu.current() === "editor" && $("ed-note").textContent === "Not saved. Your edits are kept.";
      }, "Cancel keeps the edits: " + $("ed-note").textContent);
      expect(window.qvxEditor.dirty() && $("ed-facts").textContent.includes("(not saved)"), "the edits are kept, not saved");
      expect(window.qvxEditor.world().grid.tiles[3 * g.width + 5] === 3, "the last edit is still there");
      click("ed-save");
      await until(asked, "the save asks again");
      expect($("ec-note").textContent === "", "a new save's question says nothing of an earlier one: " + $("ec-note").textContent);
      // A level of that name comes while the question shows: Save it again
      // writes nothing over it, and the question comes again saying why.
      await qvxCall("mine.create", { name: "Maker Check" });
      click("ec-replace");
      await until(function () {
        return asked() && $("ec-title").textContent.startsWith("Maker Check changed since you");
      }, "asked about the level that came: " + $("ec-title").textContent);
      expect($("ec-note").textContent === "The level changed again while you were asked: you are asked again.", "why it asks again: " + $("ec-note").textContent);
      click("ec-replace");
      await until(function () {
        return menu.current() === "editor" && $("ed-note").textContent === "Saved.";
      }, "saved again: " + $("ed-note").textContent);
      expect((await qvxCall("mine.exists", { name: "Maker Check" })) && !window.qvxEditor.dirty(), "the level is back with the edits");
      await qvxCall("editor.open", { name: "" });
      menu.toTitle();
    },

    // The history across a real restart, in two starts of the game with
    // one home: "history" edits a level without saving and logs the edited
    // world's hash; "restarted" opens it again, finds the edits and their
    // steps, undoes them to the file's world and redoes them to that hash.
    // The first half of a check across a restart: it leaves its level,
    // edited and unsaved, for "restarted" in the next start, which trashes it.
    async history() {
      const codec = window.qvxCodec;
      // A level left by a history whose restart never came.
      if (await qvxCall("mine.exists", { name: "History Check" })) await qvxCall("mine.trash", { name: "History Check" });
      kit.keep("History Check");
      let info = await qvxCall("mine.create", { name: "History Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "History Check" });
      const world = await window.qvxEditor.open("History Check");
      expect(!window.qvxEditor.dirty() && window.qvxEditor.steps() === 0, "a fresh level has no history");
      let seed = 777;
      function next(n) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        return (seed >>> 8) % n;
      }
      const tools = ["tile", "paint", "key", "erase", "object", "robot"];
      // Seeded edits until 20 of them changed the level (one that changes
      // nothing takes no step).
      for (let i = 0; window.qvxEditor.steps() < 20 && i < 100; i += 1) {
        $("ed-tile").value = 1 + next(3);
        $("ed-paint").value = 1 + next(470);
        $("ed-key").value = 1 + next(255);
        $("ed-kind").value = String([21, 38, 39, 46][next(4)]);
        window.qvxEditorApply(tools[next(tools.length)], 1 + next(world.grid.width - 2), 1 + next(world.grid.height - 3));
      }
      await window.qvxEditor.keep();
      log("check history kept " + codec.contentHash(codec.encodeWorld(window.qvxEditor.world())).toString(16));
    },

    async restarted() {
      const codec = window.qvxCodec;
      const file = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: "History Check" })).file));
      const world = await window.qvxEditor.open("History Check");
      expect(window.qvxEditor.dirty(), "the unsaved edits came back");
      expect(window.qvxEditor.steps() === 20, "the 20 steps came back: " + window.qvxEditor.steps());
      const edited = codec.contentHash(codec.encodeWorld(world));
      for (let i = 0; i < 20; i += 1) expect(window.qvxEditorEdits.undo(), "undo " + i);
      expect(!window.qvxEditorEdits.undo(), "no more steps");
      expect(codec.contentHash(codec.encodeWorld(window.qvxEditor.world())) === codec.contentHash(file.world), "undone gives the file's world");
      for (let i = 0; i < 20; i += 1) expect(window.qvxEditorEdits.redo(), "redo " + i);
      expect(codec.contentHash(codec.encodeWorld(window.qvxEditor.world())) === edited, "redone gives the edits again");
      log("check history back " + edited.toString(16));
      await qvxCall("editor.open", { name: "" });
      await qvxCall("mine.trash", { name: "History Check" });
    },

    // A drag paints every cell the pointer passed over, the first included,
    // however few and far apart the places the page hears of it.
    async stroke() {
      let info = await qvxCall("mine.create", { name: "Stroke Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "Stroke Check" });
      await window.qvxEditor.open("Stroke Check");
      window.qvxEditorResize(60, 40);
      Array.from(document.querySelectorAll("#ed-tools button")).find(function (b) {
        return b.textContent === "Tiles";
      }).click();
      const view = $("ed-view");
      view.scrollLeft = 0;
      view.scrollTop = 0;
      const g = function () {
        return window.qvxEditor.world().grid;
      };
      // The cells the view shows whole.
      const across = Math.floor(view.clientWidth / 20);
      const down = Math.floor(view.clientHeight / 20);
      expect(across >= 8 && down >= 8, "the view shows a few cells: " + across + " x " + down);
      // A pointer event at a point of the grid, in its pixels.
      const mouse = function (type, target, x, y) {
        const rect = $("ed-grid").getBoundingClientRect();
        target.dispatchEvent(new MouseEvent(type, { clientX: rect.left + x, clientY: rect.top + y, bubbles: type !== "mouseleave" }));
      };
      // Whether the way from a to b crosses the inside of cell (x, y).
      const crosses = function (a, b, x, y) {
        let t0 = 0;
        let t1 = 1;
        const d = [b[0] - a[0], b[1] - a[1]];
        const sides = [[-d[0], a[0] - x * 20], [d[0], (x + 1) * 20 - a[0]], [-d[1], a[1] - y * 20], [d[1], (y + 1) * 20 - a[1]]];
        for (const [p, q] of sides) {
          if (p === 0) {
            if (q <= 0) return false;
          } else if (p < 0) t0 = Math.max(t0, q / p);
          else t1 = Math.min(t1, q / p);
        }
        return t0 < t1;
      };
      const painted = function (tile) {
        const grid = g();
        const cells = [];
        for (let y = 0; y < grid.height; y += 1) for (let x = 0; x < grid.width; x += 1) if (grid.tiles[y * grid.width + x] === tile) cells.push(x + "," + y);
        return cells;
      };
      // Each drag with a tile of its own: down, the moves, up.
      const drags = [
        // Along a row at once, as a quick drag comes.
        { tile: 5, points: [[30, 50], [(across - 1) * 20 + 10, 50]] },
        // Aslant, in three far steps.
        { tile: 6, points: [[13, 3 * 20 + 7], [4 * 20 + 15, 5 * 20 + 2], [6 * 20 + 4, 7 * 20 + 18], [7 * 20 + 11, (down - 1) * 20 + 3]] },
        // Up and to the left.
        { tile: 7, points: [[(across - 2) * 20 + 5, (down - 2) * 20 + 9], [3 * 20 + 17, 2 * 20 + 12]] },
      ];
      for (const drag of drags) {
        $("ed-tile").value = drag.tile;
        const steps = window.qvxEditor.steps();
        const [first, ...rest] = drag.points;
        mouse("mousedown", $("ed-canvas"), first[0], first[1]);
        rest.forEach(function (p) {
          mouse("mousemove", $("ed-canvas"), p[0], p[1]);
        });
        mouse("mouseup", document, rest[rest.length - 1][0], rest[rest.length - 1][1]);
        const wanted = [];
        for (let y = 0; y < g().height; y += 1)
          for (let x = 0; x < g().width; x += 1) {
            let on = false;
            for (let i = 0; i + 1 < drag.points.length; i += 1) on = on || crosses(drag.points[i], drag.points[i + 1], x, y);
            if (on) wanted.push(x + "," + y);
          }
        expect(wanted.includes(Math.floor(first[0] / 20) + "," + Math.floor(first[1] / 20)), "the first cell is on the way");
        expect(painted(drag.tile).join(" ") === wanted.join(" "), "tile " + drag.tile + " painted " + painted(drag.tile).join(" ") + ", not " + wanted.join(" "));
        expect(window.qvxEditor.steps() === steps + 1, "one step for the drag: " + (window.qvxEditor.steps() - steps));
      }
      // Out of the view and back in elsewhere: the way outside paints
      // nothing, the ways inside up to the view's edge and from it do.
      $("ed-tile").value = 8;
      const rect = view.getBoundingClientRect();
      const grid = $("ed-grid").getBoundingClientRect();
      const right = rect.left + view.clientLeft + view.clientWidth - grid.left;
      mouse("mousedown", $("ed-canvas"), (across - 3) * 20 + 10, 10);
      mouse("mouseleave", view, right + 30, 10);
      mouse("mousemove", $("ed-canvas"), (across - 3) * 20 + 10, (down - 1) * 20 + 10);
      mouse("mouseup", document, (across - 3) * 20 + 10, (down - 1) * 20 + 10);
      const shown = function (x) {
        return x * 20 < right;
      };
      const wanted = [];
      for (let x = across - 3; shown(x); x += 1) wanted.push(x + ",0");
      wanted.push(across - 3 + "," + (down - 1));
      expect(painted(8).join(" ") === wanted.join(" "), "out and back painted " + painted(8).join(" ") + ", not " + wanted.join(" "));
      await qvxCall("editor.open", { name: "" });
      menu.toTitle();
    },
  });
})(window.qvxCheck);
