// The editor's largest grid.
"use strict";

(function (kit) {
  const { $, menu, log, sleep, expect, until, click, nameOf, framed } = kit;

  Object.assign(kit.suites, {
    // The largest grid the form takes, 1024 x 1024, is drawn and edited as
    // a small one is, and every step it takes is undone, also after the
    // level is opened again.
    async bigGrid() {
      const codec = window.qvxCodec;
      const info = await qvxCall("mine.create", { name: "Big Check" });
      if (String(info.physics) === "1") await qvxCall("mine.upgrade", { name: "Big Check" });
      const hashOf = function () {
        return codec.contentHash(codec.encodeWorld(window.qvxEditor.world()));
      };
      await window.qvxEditor.open("Big Check");
      await until(function () {
        return window.qvxEditorPictures();
      }, "the editor's pictures");
      const fresh = hashOf();
      const small = [window.qvxEditor.world().grid.width, window.qvxEditor.world().grid.height];
      $("ed-width").value = "1024";
      $("ed-height").value = "1024";
      click("ed-resize");
      const g = window.qvxEditor.world().grid;
      expect(g.width === 1024 && g.height === 1024, "the grid resized: " + g.width + " x " + g.height);
      $("ed-tile").value = "1";
      const t0 = performance.now();
      window.qvxEditorApply("tile", 1000, 1001);
      const t1 = performance.now();
      const view = $("ed-view");
      view.scrollLeft = 998 * 20;
      view.scrollTop = 999 * 20;
      await sleep(200);
      // The colour the page shows at a cell's centre.
      const shownAt = function (x, y) {
        const canvas = $("ed-canvas");
        const v = view.getBoundingClientRect();
        const c = canvas.getBoundingClientRect();
        const px = Math.floor(v.left + view.clientLeft + x * 20 + 10 - view.scrollLeft - c.left);
        const py = Math.floor(v.top + view.clientTop + y * 20 + 10 - view.scrollTop - c.top);
        if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) return null;
        try {
          return Array.from(canvas.getContext("2d").getImageData(px, py, 1, 1).data);
        } catch (error) {
          return null;
        }
      };
      const wall = shownAt(1000, 1001);
      const empty = shownAt(1001, 1001);
      expect(wall && empty && wall[3] === 255 && empty[3] === 255 && wall.join() !== empty.join(), "the far cells are drawn: " + wall + " and " + empty);
      // A click on a far cell places the tile there.
      {
        const v = view.getBoundingClientRect();
        $("ed-canvas").dispatchEvent(new MouseEvent("mousedown", { clientX: v.left + view.clientLeft + 1003 * 20 + 10 - view.scrollLeft, clientY: v.top + view.clientTop + 1002 * 20 + 10 - view.scrollTop, bubbles: true }));
        document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
      }
      expect(g === window.qvxEditor.world().grid && g.tiles[1002 * 1024 + 1003] === 1, "the click placed the tile in its cell");
      // The click took the keyboard's cell there: Enter acts on it.
      expect(window.qvxEditorCursor().join() === "1003,1002", "the keyboard's cell at the click: " + window.qvxEditorCursor());
      await sleep(50);
      const placed = shownAt(1003, 1002);
      expect(placed && placed.join() === wall.join(), "the clicked cell drawn as a wall: " + placed);
      // A drag of the mouse: one step, and it reads only the cells it
      // paints and those drawn around them, never the whole grid.
      {
        const counted = function (array) {
          return new Proxy(array, {
            get: function (target, key) {
              if (typeof key === "string" && /^[0-9]+$/.test(key)) reads += 1;
              return target[key];
            },
            set: function (target, key, value) {
              target[key] = value;
              return true;
            },
          });
        };
        let reads = 0;
        const real = { tiles: g.tiles, paint: g.paint, keys: g.keys };
        const v = view.getBoundingClientRect();
        const at = function (x, y) {
          return { clientX: v.left + view.clientLeft + x * 20 + 10 - view.scrollLeft, clientY: v.top + view.clientTop + y * 20 + 10 - view.scrollTop, bubbles: true };
        };
        const stepsBefore = window.qvxEditor.steps();
        g.tiles = counted(real.tiles);
        g.paint = counted(real.paint);
        g.keys = counted(real.keys);
        try {
          $("ed-canvas").dispatchEvent(new MouseEvent("mousedown", at(1000, 1003)));
          for (let x = 1001; x <= 1008; x += 1) $("ed-canvas").dispatchEvent(new MouseEvent("mousemove", at(x, 1003)));
          document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
        } finally {
          g.tiles = real.tiles;
          g.paint = real.paint;
          g.keys = real.keys;
        }
        let painted = 0;
        for (let x = 1000; x <= 1008; x += 1) if (g.tiles[1003 * 1024 + x] === 1) painted += 1;
        expect(painted === 9 && window.qvxEditor.steps() === stepsBefore + 1, "the drag painted its 9 cells in one step: " + painted + ", " + (window.qvxEditor.steps() - stepsBefore) + " steps");
        expect(reads < 4000, "the drag read " + reads + " cells");
        window.qvxEditorEdits.undo();
      }
      const edited = hashOf();
      expect(window.qvxEditor.steps() === 3, "three steps: " + window.qvxEditor.steps());
      const t2 = performance.now();
      expect(await window.qvxEditor.keep(), "the history kept");
      // Times are reported, not judged: the machine may be busy.
      log("check bigGrid edit " + Math.round(t1 - t0) + " ms, history kept in " + Math.round(performance.now() - t2) + " ms");
      expect(window.qvxEditor.steps() === 3 && $("ed-facts").textContent.endsWith(", 3 steps to undo"), "the steps stay: " + $("ed-facts").textContent);
      // At the grid's edges an arrow leaves it in one press, also where no
      // control lies that way; from the tools beside it, Left goes into it.
      const toolButton = function (word) {
        return Array.from($("ed-tools").children).find(function (b) {
          return b.textContent === word;
        });
      };
      toolButton("Select").click();
      const clickCell = function (x, y) {
        view.scrollLeft = Math.max(0, x * 20 - 40);
        view.scrollTop = Math.max(0, y * 20 - 40);
        const v = view.getBoundingClientRect();
        const point = { clientX: v.left + view.clientLeft + x * 20 + 10 - view.scrollLeft, clientY: v.top + view.clientTop + y * 20 + 10 - view.scrollTop, bubbles: true };
        $("ed-canvas").dispatchEvent(new MouseEvent("mousedown", point));
        document.dispatchEvent(new MouseEvent("mouseup", point));
        expect(window.qvxEditorCursor().join() === x + "," + y, "the keyboard's cell at " + x + ", " + y + ": " + window.qvxEditorCursor());
      };
      for (const [x, y, arrows] of [[0, 0, ["ArrowLeft", "ArrowUp"]], [1023, 1023, ["ArrowRight", "ArrowDown"]], [0, 1023, ["ArrowLeft", "ArrowDown"]], [1023, 0, ["ArrowRight", "ArrowUp"]]]) {
        clickCell(x, y);
        for (const arrow of arrows) {
          $("ed-canvas").focus();
          menu.key(arrow);
          const got = document.activeElement;
          expect(got !== $("ed-canvas") && menu.controls().includes(got) && framed(), arrow + " at " + x + ", " + y + " leaves the grid: " + nameOf(got));
        }
      }
      // The grid's view at its start: the canvas drawn past the view's edge
      // counts only where it shows.
      view.scrollLeft = 0;
      view.scrollTop = 0;
      // The canvas follows the view at its scroll event, which a busy page
      // engine may dispatch a while later.
      await until(function () {
        const c = $("ed-canvas").getBoundingClientRect();
        const v = view.getBoundingClientRect();
        return c.left <= v.left + view.clientLeft + 1 && c.top <= v.top + view.clientTop + 1;
      }, "the grid drawn from its start");
      for (const id of ["ed-resize", "ed-tile-pick"]) {
        $(id).focus();
        menu.key("ArrowLeft");
        expect(document.activeElement === $("ed-canvas"), "Left from " + id + " goes into the grid: " + nameOf(document.activeElement));
      }
      toolButton("Tiles").click();
      await window.qvxEditor.open("Big Check");
      expect(window.qvxEditor.dirty() && window.qvxEditor.steps() === 3 && hashOf() === edited, "the big grid and its steps came back: " + window.qvxEditor.steps());
      for (let i = 0; i < 3; i += 1) expect(window.qvxEditorEdits.undo(), "undo " + i);
      const back = window.qvxEditor.world().grid;
      expect(back.width === small[0] && back.height === small[1] && hashOf() === fresh, "undone to the fresh level: " + back.width + " x " + back.height);
      for (let i = 0; i < 3; i += 1) expect(window.qvxEditorEdits.redo(), "redo " + i);
      expect(hashOf() === edited, "redone to the big grid");
      await qvxCall("editor.open", { name: "" });
      await qvxCall("mine.trash", { name: "Big Check" });
      menu.toTitle();
    },
  });
})(window.qvxCheck);
