// The level editor: the grid of one of the player's levels drawn on a canvas
// with the game's own tile and object pictures, tools for tile codes, paint,
// keyed cells, objects of every kind, the robot's start and the goal, the
// three songs, scripts and tags; grid resize, undo and redo kept with the
// level across restarts, save ("mine.write") and test.
// The parts in js/editor/ (history, grid, form, pictures) load before this
// file and share the editor's state and what they call of each other in
// window.qvxEd.
"use strict";

(function () {
  const ed = (window.qvxEd = window.qvxEd || {});
  const menu = window.qvxMenu;
  const codec = window.qvxCodec;
  ed.name = "";
  ed.parts = null;
  ed.world = null;
  let tool = "tile";
  ed.undo = [];
  ed.redo = [];
  ed.baseHash = 0;
  ed.dirty = false;
  // The tags of the level's file, which the tags shown may differ from.
  ed.savedTags = [];
  // One drag of the mouse is one step: the first cell it changes takes the
  // step, the others join it.
  ed.stroke = false;
  ed.strokeTaken = false;
  // A test play started here comes back here.
  let testing = false;

  function $(id) {
    return document.getElementById(id);
  }
  // ofSave: the note tells of a save, so the next change makes it untrue.
  let noteOfSave = false;
  function note(text, good, ofSave) {
    noteOfSave = !!ofSave;
    window.qvxNote("ed-note", text, good);
  }
  function facts() {
    const g = ed.world.grid;
    $("ed-facts").textContent = g.width + " x " + g.height + (ed.dirty ? " (not saved)" : "") + ", " + ed.undo.length + (ed.undo.length === 1 ? " step" : " steps") + " to undo";
    if (ed.dirty && noteOfSave) note("");
    $("ed-undo").disabled = !ed.undo.length;
    $("ed-redo").disabled = !ed.redo.length;
    $("ed-width").value = g.width;
    $("ed-height").value = g.height;
    ed.showSwatches();
  }

  // ---- tools ----
  const kTools = [
    ["tile", "Tiles"],
    ["paint", "Paint"],
    ["key", "Key"],
    ["object", "Object"],
    ["select", "Select"],
    ["robot", "Robot"],
    ["goal", "Goal"],
    ["erase", "Erase"],
  ];
  function number(id, low, high) {
    const v = Math.trunc(Number($(id).value));
    return Math.min(high, Math.max(low, isFinite(v) ? v : low));
  }
  function apply(x, y) {
    const g = ed.world.grid;
    if (x < 0 || y < 0 || x >= g.width || y >= g.height) return;
    const i = y * g.width + x;
    // Objects stand in their cell's centre, as the game places them.
    const center = { x: x * codec.kCell + codec.kCell / 2, y: y * codec.kCell + codec.kCell / 2 };
    // The cell, and where the robot or the goal stood before a move.
    const around = [[x, y]];
    [tool === "robot" && ed.world.robot, tool === "goal" && ed.world.goal].forEach(function (piece) {
      if (piece) {
        const at = codec.cellOf(piece.position);
        around.push([Math.min(g.width - 1, Math.max(0, at.x)), Math.min(g.height - 1, Math.max(0, at.y))]);
      }
    });
    const inCell = function (o) {
      const at = codec.cellOf(o.position);
      return at.x === x && at.y === y;
    };
    if (tool === "select") {
      ed.select(x, y);
      return;
    }
    ed.edit(function () {
      if (tool === "tile") g.tiles[i] = number("ed-tile", 0, 127);
      else if (tool === "paint") g.paint[i] = number("ed-paint", 0, 512);
      else if (tool === "key") g.keys[i] = number("ed-key", 1, 255);
      else if (tool === "erase") {
        g.tiles[i] = 0;
        g.paint[i] = 0;
        g.keys[i] = 0;
        ed.world.objects = ed.world.objects.filter(function (o) {
          return !inCell(o);
        });
      } else if (tool === "robot" && ed.world.robot) ed.world.robot.position = center;
      else if (tool === "goal" && ed.world.goal) ed.world.goal.position = center;
      else if (tool === "object" || tool === "pickup") {
        // One object to a cell: the new one takes the place of the old.
        const kind = tool === "pickup" ? 20 : Number($("ed-kind").value);
        const placed = codec.objectMessage(kind, x, y, {
          values: ed.template(kind),
          key: number("ed-okey", 0, 255),
        });
        ed.world.objects = ed.world.objects
          .filter(function (o) {
            return !inCell(o);
          })
          .concat([placed]);
        // A kind that owns a block stands on it.
        const block = codec.kKinds[kind].block;
        if (block !== undefined) {
          g.tiles[i] = block;
          g.paint[i] = 0;
        }
      }
    }, around);
    if (ed.selected !== null) ed.reselect();
  }
  window.qvxEditorApply = function (chosen, x, y) {
    tool = chosen;
    apply(x, y);
  };

  function resize(width, height) {
    const g = ed.world.grid;
    if (width < 1 || height < 1 || width * height > codec.kMaxCells) {
      note("A grid holds 1 to 1,048,576 cells.");
      return;
    }
    ed.edit(function () {
      const tiles = new Uint8Array(width * height);
      const paint = new Uint32Array(width * height);
      const keys = new Uint8Array(width * height);
      for (let y = 0; y < Math.min(height, g.height); y += 1)
        for (let x = 0; x < Math.min(width, g.width); x += 1) {
          tiles[y * width + x] = g.tiles[y * g.width + x];
          paint[y * width + x] = g.paint[y * g.width + x];
          keys[y * width + x] = g.keys[y * g.width + x];
        }
      g.width = width;
      g.height = height;
      g.tiles = tiles;
      g.paint = paint;
      g.keys = keys;
    });
  }
  window.qvxEditorResize = resize;

  function fillExtra() {
    [1, 2, 3].forEach(function (n) {
      $("ed-song" + n).value = ed.world.songs[n - 1];
    });
    const list = $("ed-scripts");
    list.textContent = "";
    ed.world.scripts.forEach(function (entry, index) {
      const item = document.createElement("li");
      const drop = document.createElement("button");
      drop.className = "item";
      drop.textContent = "Drop";
      drop.addEventListener("click", function () {
        ed.edit(function () {
          ed.world.scripts.splice(index, 1);
        });
        fillExtra();
      });
      item.append(drop, " key " + entry.key + ": " + (entry.kept ? "(kept)" : entry.source !== null ? entry.source.slice(0, 40) : "song " + entry.song));
      list.append(item);
    });
    const box = $("ed-tags");
    box.textContent = "";
    window.qvxTags.forEach(function (tag) {
      const button = document.createElement("button");
      button.className = "tag";
      button.textContent = tag;
      button.setAttribute("aria-pressed", String(ed.parts.tags.includes(tag)));
      button.addEventListener("click", function () {
        setTag(tag, !ed.parts.tags.includes(tag));
        fillExtra();
      });
      box.append(button);
    });
  }
  // Tags are kept in the table's order.
  function setTag(tag, on) {
    ed.edit(function () {
      const kept = ed.parts.tags.filter(function (t) {
        return !window.qvxTags.includes(t);
      });
      const known = window.qvxTags.filter(function (t) {
        return t === tag ? on : ed.parts.tags.includes(t);
      });
      ed.parts.tags = known.concat(kept);
    });
  }
  function setSong(n, text) {
    ed.edit(function () {
      ed.world.songs[n - 1] = text;
    });
  }
  function addScript(key, source, song) {
    ed.edit(function () {
      ed.world.scripts.push({ key: key & 0xff, song: song || 0, source: song ? null : source, kept: null });
    });
  }
  window.qvxEditorEdits = { setTag: setTag, setSong: setSong, addScript: addScript, undo: ed.stepBack, redo: ed.stepForward };

  // ---- open, save, test ----
  async function open(levelName) {
    // The last level's history is written before another opens.
    if (ed.historyWaiting) await ed.historyWaiting;
    ed.name = levelName;
    note("");
    const files = await qvxCall("mine.read", { name: ed.name });
    if (!files.opened) throw new Error(ed.name + " is gone: its file was removed or renamed outside the game");
    // The file read, which a save replaces only while it stands there.
    ed.opened = files.opened;
    ed.savedHere = false;
    const bytes = window.qvxUnbase64(files.file);
    ed.parts = await codec.readLevelFile(bytes);
    ed.savedTags = ed.parts.tags.slice();
    ed.world = codec.decodeWorld(ed.parts.world);
    ed.world.places = ed.world.objectCount;
    ed.baseHash = codec.contentHash(ed.parts.world);
    ed.undo = [];
    ed.redo = [];
    ed.dirty = false;
    // The history comes back when it starts from this very world.
    const kept = await qvxCall("mine.history", { name: ed.name });
    if (kept) ed.takeKeptHistory(kept);
    await qvxCall("editor.open", { name: ed.name });
    $("ed-name").textContent = ed.name;
    $("ed-extra").hidden = true;
    $("ed-body").hidden = false;
    ed.selected = null;
    // A level opened starts with the keyboard's cell in its corner, never
    // where another level left it.
    ed.cursor = [0, 0];
    // Shown first, so that the grid is drawn to the view's size.
    menu.show("editor");
    $("ed-view").scrollTop = 0;
    $("ed-view").scrollLeft = 0;
    ed.draw();
    facts();
    ed.fillForm();
    return ed.world;
  }

  // The file the editor opened changed, vanished or was renamed since:
  // the player chooses "replace", "keep" (both) or null (cancel), Cancel
  // framed. Each choice comes back to the editor.
  let conflictDone = null;
  let conflictFrom = null;
  // again: the file changed while the question showed, so the answer
  // wrote nothing and the question comes again, saying so.
  function askConflict(asked, again) {
    conflictFrom = document.activeElement;
    // The name whole, on as many lines as it takes: cut, it could read as
    // another level's name. Since the editor's last save, or its opening.
    const title = {
      changed: ed.name + " changed since you " + (ed.savedHere ? "last saved it" : "opened it"),
      vanished: ed.name + " is gone",
      renamed: ed.name + " was renamed",
    }[asked.ask];
    const text = {
      changed:
        "Its file was replaced outside the game (by another computer, or a program that keeps your files in step). Replace it with your edits, or keep both: your edits become a new level, and " +
        ed.name +
        " stays as it is now.",
      vanished: "Its file was removed outside the game. Save your edits as " + ed.name + " again, or as a new level.",
      renamed:
        "Its file is now the level " +
        asked.name +
        ". Save your edits over " +
        asked.name +
        ", or keep both: your edits become a new level, and " +
        asked.name +
        " stays as it is.",
    }[asked.ask];
    window.qvxNamed($("ec-title"), title || ed.name + " changed");
    $("ec-text").textContent = text || "";
    $("ec-replace-label").textContent = asked.ask === "vanished" ? "Save it again" : asked.ask === "renamed" ? "Save to " + asked.name : "Replace";
    $("ec-keep-label").textContent = asked.ask === "vanished" ? "Save as a new level" : "Keep both";
    $("ec-note").textContent = again ? "The level changed again while you were asked: you are asked again." : "";
    menu.show("ed-conflict");
    return new Promise(function (resolve) {
      conflictDone = resolve;
    });
  }
  function conflictAnswer(choice) {
    const done = conflictDone;
    conflictDone = null;
    menu.show("editor");
    const back = conflictFrom && conflictFrom.isConnected && $("editor").contains(conflictFrom) ? conflictFrom : $("ed-save");
    if (!window.qvxStart.still) back.focus();
    if (done) done(choice);
  }

  async function save() {
    const was = ed.parts.world;
    ed.parts.world = codec.encodeWorld(ed.world);
    const bytes = await codec.writeLevelFile(ed.parts);
    const file = window.qvxBase64(bytes);
    const write = function (choice) {
      return qvxCall("mine.write", { name: ed.name, file: file, opened: ed.opened, choice: choice });
    };
    let answer;
    try {
      answer = await write("");
      // Asked until saved: a file that changed again meanwhile is asked
      // about again.
      let again = false;
      while (answer && answer.ask) {
        const choice = await askConflict(answer, again);
        if (!choice) {
          ed.parts.world = was;
          throw new Error("Not saved. Your edits are kept");
        }
        answer = await write(choice);
        again = true;
      }
    } catch (error) {
      ed.parts.world = was;
      if (/^Not saved/.test(error.message)) throw error;
      throw new Error("The level was not saved: " + error.message + ". Your edits are kept.");
    }
    // Saved as a new level, or over a renamed one: the editor holds that
    // level now.
    const movedTo = answer && answer.name && answer.name !== ed.name ? answer.name : "";
    if (movedTo) {
      ed.name = movedTo;
      ed.parts.name = movedTo;
      $("ed-name").textContent = movedTo;
      await qvxCall("editor.open", { name: movedTo });
    }
    if (answer && answer.opened) ed.opened = answer.opened;
    ed.savedHere = true;
    ed.savedTags = ed.parts.tags.slice();
    // The saved world is the new start of the history; the steps stay.
    const moved = ed.savedPlaces();
    const before = codec.fileLinks(ed.world);
    ed.world = codec.decodeWorld(ed.parts.world);
    ed.world.places = moved.places;
    ed.baseHash = codec.contentHash(ed.parts.world);
    const after = codec.fileLinks(ed.world);
    ed.undo = ed.undo.map(function (step) {
      return ed.rebased(step, moved, before, after);
    });
    ed.redo = ed.redo.map(function (step) {
      return ed.rebased(step, moved, before, after);
    });
    ed.dirty = false;
    const kept = await ed.keepHistory();
    facts();
    ed.reselect();
    const where = movedTo ? "Saved as the level " + movedTo + "." : "Saved.";
    if (kept) note(where, true, true);
    else if (movedTo) note(where + " The undo steps were not kept: " + ed.historyFailure + ".", false, true);
    else note("Saved, but the undo steps were not kept: " + ed.historyFailure + ".", false, true);
    return bytes;
  }

  // Test saves the level and plays it; its win page goes back to the
  // editor.
  function test() {
    (ed.dirty ? save() : Promise.resolve())
      .then(function () {
        testing = true;
        menu.started("Editor", test);
        return qvxCall("editor.test", { name: ed.name });
      })
      .catch(function (error) {
        testing = false;
        note(error.message);
      });
  }

  // Back from a test play: the editor again, on the same level, the
  // cursor on its cell.
  function backFromTest() {
    testing = false;
    menu.show("editor");
    ed.draw();
    facts();
    if (!window.qvxStart.still) $("ed-canvas").focus();
    ed.showCursor();
  }
  const previousLeft = menu.onLeft;
  menu.onLeft = function () {
    if (testing && ed.world) {
      backFromTest();
      return true;
    }
    return !!(previousLeft && previousLeft());
  };

  // Whether the level shown differs from its file.
  function unsaved() {
    return ed.dirty && (codec.contentHash(codec.encodeWorld(ed.world)) !== ed.baseHash || ed.parts.tags.join() !== ed.savedTags.join());
  }

  // Close with unsaved edits asks whether to save them; Cancel stays, the
  // frame where it was.
  let leaveFrom = null;
  function close() {
    if (!unsaved()) return leave();
    leaveFrom = document.activeElement;
    window.qvxNamed($("el-title"), ["Save the edits to ", ed.name, "?"]);
    menu.show("ed-leave");
  }
  function stay() {
    menu.show("editor");
    const back = leaveFrom && leaveFrom.isConnected && $("editor").contains(leaveFrom) ? leaveFrom : $("ed-back");
    if (!window.qvxStart.still) back.focus();
  }
  async function leave() {
    testing = false;
    await qvxCall("editor.open", { name: "" });
    if (window.qvxOpenMine) window.qvxOpenMine(ed.name);
    else menu.toTitle();
  }

  window.qvxEditor = {
    open: function (levelName) {
      return open(levelName).catch(function (error) {
        window.qvxNote("ml-note", error.message);
        throw error;
      });
    },
    save: save,
    close: close,
    // Writes the history now; resolves once the game has it.
    keep: function () {
      return ed.keepHistory();
    },
    steps: function () {
      return ed.undo.length;
    },
    world: function () {
      return ed.world;
    },
    parts: function () {
      return ed.parts;
    },
    dirty: function () {
      return ed.dirty;
    },
  };

  document.addEventListener("DOMContentLoaded", function () {
    ed.loadPictures();
    [["tile", "ed-tile"], ["paint", "ed-paint"]].forEach(function (row) {
      const button = ed.swatchFor(row[0], row[1], row[1] + "-pick");
      $(row[1]).addEventListener("change", function () {
        ed.showSwatch(button);
      });
      ed.showSwatch(button);
    });
    // Escape closes the pictures before it closes the editor.
    $("ed-palette").addEventListener("keydown", function (event) {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        ed.closePalette();
      }
    });
    const kinds = $("ed-kind");
    kinds.addEventListener("change", function () {
      if (ed.selected !== null) {
        const was = ed.selected;
        ed.selected = null;
        ed.draw([[was.x, was.y]]);
      }
      ed.fillForm();
    });
    Object.keys(codec.kKinds).forEach(function (field) {
      if (field === "45") return;
      const option = document.createElement("option");
      option.value = field;
      option.textContent = codec.kKinds[field].name;
      kinds.append(option);
    });
    const box = $("ed-tools");
    kTools.forEach(function (row) {
      const button = document.createElement("button");
      button.className = "tag";
      button.textContent = row[1];
      button.setAttribute("aria-pressed", String(row[0] === tool));
      button.addEventListener("click", function () {
        tool = row[0];
        box.querySelectorAll("button").forEach(function (b) {
          b.setAttribute("aria-pressed", String(b === button));
        });
        // Other tools than Select leave the selection.
        if (tool !== "select" && ed.selected !== null) {
          const was = ed.selected;
          ed.selected = null;
          ed.draw([[was.x, was.y]]);
          ed.fillForm();
        }
      });
      box.append(button);
    });
    let painting = false;
    // Where the pointer was last seen in a stroke, in the grid's pixels: the
    // cells between it and the next place are painted too, however far
    // apart the two events come.
    let strokeAt = null;
    function pointAt(event) {
      const rect = $("ed-grid").getBoundingClientRect();
      return [event.clientX - rect.left, event.clientY - rect.top];
    }
    function cellAt(event) {
      const p = pointAt(event);
      return [Math.floor(p[0] / ed.kPx), Math.floor(p[1] / ed.kPx)];
    }
    // The grid's part the view shows, in the grid's pixels: a stroke paints
    // only cells the pointer passed over there.
    function shownBox() {
      const view = $("ed-view");
      const v = view.getBoundingClientRect();
      const grid = $("ed-grid").getBoundingClientRect();
      const left = v.left + view.clientLeft - grid.left;
      const top = v.top + view.clientTop - grid.top;
      return [left, top, left + view.clientWidth, top + view.clientHeight];
    }
    // The stroke goes on to the pointer's place: every cell on the way.
    function strokeTo(event) {
      const to = pointAt(event);
      const from = strokeAt || to;
      strokeAt = to;
      ed.cellsAlong(from, to, ed.kPx, shownBox()).forEach(strokeCell);
    }
    // One cell of a stroke: the keyboard's cell goes there, and the tool
    // paints it unless it already holds the tile.
    function strokeCell(cell) {
      const g = ed.world.grid;
      if (cell[0] < 0 || cell[1] < 0 || cell[0] >= g.width || cell[1] >= g.height) return;
      if (cell[0] === ed.cursor[0] && cell[1] === ed.cursor[1]) return;
      ed.moveCursor(cell[0], cell[1]);
      if (tool === "tile" && g.tiles[cell[1] * g.width + cell[0]] === number("ed-tile", 0, 127)) return;
      apply(cell[0], cell[1]);
    }
    $("ed-canvas").tabIndex = 0;
    $("ed-canvas").qvxCellRect = ed.cursorRect;
    $("ed-view").addEventListener("scroll", ed.follow);
    new ResizeObserver(ed.follow).observe($("ed-view"));
    $("ed-canvas").addEventListener("focus", function () {
      ed.draw();
    });
    $("ed-canvas").addEventListener("blur", function () {
      ed.draw();
    });
    $("ed-canvas").addEventListener("mousedown", function (event) {
      painting = tool === "tile" || tool === "paint" || tool === "erase";
      ed.stroke = painting;
      ed.strokeTaken = false;
      strokeAt = pointAt(event);
      const cell = cellAt(event);
      const g = ed.world.grid;
      if (cell[0] >= 0 && cell[1] >= 0 && cell[0] < g.width && cell[1] < g.height) ed.moveCursor(cell[0], cell[1]);
      apply(cell[0], cell[1]);
    });
    // The view, not only the canvas, follows the pointer: a way outside the
    // grid paints nothing, and one out of the view ends where it left.
    $("ed-view").addEventListener("mousemove", function (event) {
      if (painting) strokeTo(event);
    });
    $("ed-view").addEventListener("mouseleave", function (event) {
      if (!painting) return;
      strokeTo(event);
      strokeAt = null;
    });
    document.addEventListener("mouseup", function () {
      painting = false;
      strokeAt = null;
      ed.stroke = false;
      ed.strokeTaken = false;
      ed.strokeEnded();
    });
    // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo; a text field keeps them
    // for its own text.
    document.addEventListener("keydown", function (event) {
      if (menu.current() !== "editor" || !(event.ctrlKey || event.metaKey) || event.altKey) return;
      const active = document.activeElement;
      if (active && (active.tagName === "TEXTAREA" || (active.tagName === "INPUT" && active.type === "text"))) return;
      const letter = (event.key || "").toLowerCase();
      const code = event.code || "";
      const z = letter === "z" || (letter.length !== 1 && code === "KeyZ");
      const y = letter === "y" || (letter.length !== 1 && code === "KeyY");
      if (!z && !y) return;
      event.preventDefault();
      if (z && !event.shiftKey) ed.stepBack();
      else ed.stepForward();
    });
    $("ed-resize").addEventListener("click", function () {
      resize(number("ed-width", 1, 1048576), number("ed-height", 1, 1048576));
    });
    $("ed-undo").addEventListener("click", ed.stepBack);
    $("ed-redo").addEventListener("click", ed.stepForward);
    $("ed-more").addEventListener("click", function () {
      $("ed-extra").hidden = !$("ed-extra").hidden;
      $("ed-body").hidden = !$("ed-extra").hidden;
      if (!$("ed-extra").hidden) fillExtra();
    });
    [1, 2, 3].forEach(function (n) {
      $("ed-song" + n).addEventListener("change", function () {
        setSong(n, $("ed-song" + n).value);
      });
    });
    $("ed-script-add").addEventListener("click", function () {
      addScript(number("ed-script-key", 0, 255), $("ed-script-source").value, 0);
      fillExtra();
    });
    $("ed-save").addEventListener("click", function () {
      save().catch(function (error) {
        note(error.message);
      });
    });
    $("ed-test").addEventListener("click", test);
    $("ed-back").addEventListener("click", close);
    $("el-save").addEventListener("click", function () {
      save()
        .then(leave)
        .catch(function (error) {
          stay();
          note(error.message);
        });
    });
    $("el-drop").addEventListener("click", function () {
      ed.dropEdits();
      leave();
    });
    $("el-stay").addEventListener("click", stay);
    $("ec-replace").addEventListener("click", function () {
      conflictAnswer("replace");
    });
    $("ec-keep").addEventListener("click", function () {
      conflictAnswer("keep");
    });
    $("ec-cancel").addEventListener("click", function () {
      conflictAnswer(null);
    });
  });

  Object.assign(ed, {
    facts: facts,
    fillExtra: fillExtra,
    note: note,
    apply: apply,
  });
})();
