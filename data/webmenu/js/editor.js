// The level editor: the grid of one of the player's levels drawn on a canvas
// with the game's own tile and object pictures, tools for tile codes, paint,
// keyed cells, objects of every kind, the robot's start and the goal, the
// three songs, scripts and tags; grid resize, undo and redo kept with the
// level across restarts, save ("mine.write") and test.
"use strict";

(function () {
  const menu = window.qvxMenu;
  const codec = window.qvxCodec;
  const kHistoryMax = 8 * 1024 * 1024;
  // Histories of another layout are dropped, never misread. Forms 2 and 3
  // kept each step's grid whole (3: with objects its level's file no longer
  // has, places past the file's and the links to them, which a reader of
  // form 2 drops); this form keeps only the cells a step changes, and no
  // older reader reads it.
  const kHistoryForm = 4;
  const kHistoryWholeForm = 2;
  const kHistoryLinkedForm = 3;
  const kPx = 20;
  // The pictures: img/editor/atlas.png and its index, made by the build
  // from the game's sheet sources.
  let atlas = null;
  let atlasImage = null;
  let name = "";
  let parts = null;
  let world = null;
  let tool = "tile";
  let undo = [];
  let redo = [];
  let baseHash = 0;
  let dirty = false;
  // The tags of the level's file, which the tags shown may differ from.
  let savedTags = [];
  // One drag of the mouse is one step: the first cell it changes takes the
  // step, the others join it.
  let stroke = false;
  let strokeTaken = false;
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

  // ---- the state an edit changes, as plain values ----
  // A step of the history: the level's state but for its grid, and of the
  // grid either the cells that differ ("cells": index, tile, paint and key
  // of each; the grid keeps its size) or, where the size differs, the whole
  // grid ("runs": tile, paint, key and count of each run of equal cells).
  // So a step of the largest grid holds only what it changes.
  function stateOf() {
    const s = {
      robot: world.robot ? [world.robot.position.x, world.robot.position.y] : null,
      goal: world.goal ? [world.goal.position.x, world.goal.position.y] : null,
      songs: world.songs.slice(),
      scripts: world.scripts.map(function (s) {
        return { key: s.key, song: s.song, source: s.source, kept: s.kept ? window.qvxBase64(s.kept) : null };
      }),
      tags: parts.tags.slice(),
      objects: world.objects.map(function (o) {
        return [o.origin, window.qvxBase64(o.bytes)];
      }),
      edited: world.edited,
    };
    if (world.links) s.links = world.links;
    return s;
  }
  // The state but for the grid, read; a step that cannot be read (its
  // objects' bytes) throws before anything changes.
  function readState(s) {
    return {
      objects: s.objects.map(function (e) {
        return codec.objectOf(window.qvxUnbase64(e[1]), e[0]);
      }),
      scripts: s.scripts.map(function (e) {
        return { key: e.key, song: e.song, source: e.source, kept: e.kept ? window.qvxUnbase64(e.kept) : null };
      }),
      step: s,
    };
  }
  function setState(read) {
    const s = read.step;
    if (s.robot && world.robot) world.robot.position = { x: s.robot[0], y: s.robot[1] };
    if (s.goal && world.goal) world.goal.position = { x: s.goal[0], y: s.goal[1] };
    world.songs = s.songs.slice();
    world.scripts = read.scripts;
    parts.tags = s.tags.slice();
    world.objects = read.objects;
    world.links = s.links || null;
    world.edited = s.edited;
  }
  // The cells as runs of equal cells.
  function runsOf(tiles, paint, keys) {
    const runs = [];
    for (let i = 0; i < tiles.length; ) {
      let j = i + 1;
      while (j < tiles.length && tiles[j] === tiles[i] && paint[j] === paint[i] && keys[j] === keys[i]) j += 1;
      runs.push(tiles[i], paint[i], keys[i], j - i);
      i = j;
    }
    return runs;
  }
  function gridCopy() {
    const g = world.grid;
    return { width: g.width, height: g.height, tiles: g.tiles.slice(), paint: g.paint.slice(), keys: g.keys.slice() };
  }
  // What takes the grid back to the copy was.
  function gridBackTo(was) {
    const g = world.grid;
    if (was.width !== g.width || was.height !== g.height) return { width: was.width, height: was.height, runs: runsOf(was.tiles, was.paint, was.keys) };
    const cells = [];
    for (let i = 0; i < g.tiles.length; i += 1)
      if (g.tiles[i] !== was.tiles[i] || g.paint[i] !== was.paint[i] || g.keys[i] !== was.keys[i]) cells.push(i, was.tiles[i], was.paint[i], was.keys[i]);
    return { width: was.width, height: was.height, cells: cells };
  }
  // Sets the grid a step holds; answers what takes it back.
  function setGrid(step) {
    const g = world.grid;
    if (step.runs) {
      const back = { width: g.width, height: g.height, runs: runsOf(g.tiles, g.paint, g.keys) };
      const count = step.width * step.height;
      g.tiles = new Uint8Array(count);
      g.paint = new Uint32Array(count);
      g.keys = new Uint8Array(count);
      for (let r = 0, i = 0; r < step.runs.length; r += 4) {
        const end = i + step.runs[r + 3];
        g.tiles.fill(step.runs[r], i, end);
        g.paint.fill(step.runs[r + 1], i, end);
        g.keys.fill(step.runs[r + 2], i, end);
        i = end;
      }
      g.width = step.width;
      g.height = step.height;
      return back;
    }
    // The values before are all read first: a cell named twice gets its
    // value from before the step back.
    const cells = [];
    for (let c = 0; c < step.cells.length; c += 4) {
      const i = step.cells[c];
      cells.push(i, g.tiles[i], g.paint[i], g.keys[i]);
    }
    for (let c = 0; c < step.cells.length; c += 4) {
      const i = step.cells[c];
      g.tiles[i] = step.cells[c + 1];
      g.paint[i] = step.cells[c + 2];
      g.keys[i] = step.cells[c + 3];
    }
    return { width: g.width, height: g.height, cells: cells };
  }
  // Takes the level to a step; answers the step back to where it was.
  function stepTo(step) {
    const read = readState(step);
    const back = Object.assign(stateOf(), setGrid(step));
    setState(read);
    return back;
  }
  // The cells at the given places of the grid as they are, each once.
  function cellsAt(places) {
    const g = world.grid;
    const seen = new Set();
    const cells = [];
    places.forEach(function (p) {
      if (p[0] < 0 || p[1] < 0 || p[0] >= g.width || p[1] >= g.height) return;
      const i = p[1] * g.width + p[0];
      if (seen.has(i)) return;
      seen.add(i);
      cells.push(i, g.tiles[i], g.paint[i], g.keys[i]);
    });
    return { width: g.width, height: g.height, cells: cells };
  }
  // What takes the cells that changed back to the ones kept.
  function cellsBackTo(was) {
    const g = world.grid;
    const cells = [];
    for (let c = 0; c < was.cells.length; c += 4) {
      const i = was.cells[c];
      if (g.tiles[i] !== was.cells[c + 1] || g.paint[i] !== was.cells[c + 2] || g.keys[i] !== was.cells[c + 3])
        cells.push(i, was.cells[c + 1], was.cells[c + 2], was.cells[c + 3]);
    }
    return { width: was.width, height: was.height, cells: cells };
  }
  // One edit: what takes it back goes on the undo stack. around: the cells
  // it may change, when it changes no others (only those are kept and
  // compared, so that a stroke in the largest grid costs what its cells
  // cost); without it the whole grid is. A cell of the drag that took the
  // step joins it, with its value from before the drag.
  let strokeCells = null;
  function edit(change, around) {
    const joins = stroke && strokeTaken && strokeCells !== null && undo.length > 0;
    const state = joins ? null : stateOf();
    const was = around ? cellsAt(around) : gridCopy();
    change();
    world.edited = true;
    const back = around ? cellsBackTo(was) : gridBackTo(was);
    if (joins) {
      const step = undo[undo.length - 1];
      for (let c = 0; step.cells && back.cells && c < back.cells.length; c += 4)
        if (!strokeCells.has(back.cells[c])) {
          strokeCells.add(back.cells[c]);
          step.cells.push(back.cells[c], back.cells[c + 1], back.cells[c + 2], back.cells[c + 3]);
        }
    } else {
      undo.push(Object.assign(state, back));
      strokeCells = new Set();
      for (let c = 0; back.cells && c < back.cells.length; c += 4) strokeCells.add(back.cells[c]);
    }
    strokeTaken = stroke;
    redo = [];
    dirty = true;
    keepHistory();
    draw(around);
    facts();
  }
  // A step back or forward may reach the level as its file holds it: a
  // state not edited since the file was read or saved.
  function stepBack() {
    if (!undo.length) return false;
    redo.push(stepTo(undo[undo.length - 1]));
    undo.pop();
    dirty = world.edited !== false;
    keepHistory();
    draw();
    facts();
    reselect();
    if (!$("ed-extra").hidden) fillExtra();
    return true;
  }
  function stepForward() {
    if (!redo.length) return false;
    undo.push(stepTo(redo[redo.length - 1]));
    redo.pop();
    dirty = world.edited !== false;
    keepHistory();
    draw();
    facts();
    reselect();
    if (!$("ed-extra").hidden) fillExtra();
    return true;
  }

  // The history goes with the level: the level as it is, its steps, the
  // redo steps and the hash of the world they start from. Over 8 MiB the
  // oldest steps go, and the note says so.
  function historyText() {
    const g = world.grid;
    const current = Object.assign(stateOf(), { width: g.width, height: g.height, runs: runsOf(g.tiles, g.paint, g.keys) });
    let dropped = 0;
    let text;
    for (;;) {
      text = JSON.stringify({ form: kHistoryForm, hash: baseHash, places: world.places, current: current, undo: undo, redo: redo });
      if (text.length <= kHistoryMax || !undo.length) break;
      undo.shift();
      dropped += 1;
    }
    if (dropped) {
      facts();
      note("The " + (dropped === 1 ? "oldest undo step was" : dropped + " oldest undo steps were") + " left out: the steps kept with a level take at most 8 MiB.");
    }
    return text;
  }
  // Whether a history read back has the shape its steps are used in: every
  // object's place within the history's places, links of whole numbers,
  // and each step's grid the size of the one it applies to. The steps of
  // the older forms hold whole grids.
  function historyFits(history, places) {
    const whole = function (v, high) {
      return Number.isInteger(v) && v >= 0 && v <= high;
    };
    const list = function (v) {
      return Array.isArray(v);
    };
    const sized = function (s) {
      return whole(s.width, codec.kMaxCells) && whole(s.height, codec.kMaxCells) && s.width * s.height <= codec.kMaxCells;
    };
    const state = function (s) {
      return (
        s !== null && typeof s === "object" &&
        [s.robot, s.goal].every(function (p) { return p === null || p === undefined || (list(p) && p.length === 2); }) &&
        list(s.songs) && list(s.tags) &&
        list(s.scripts) && s.scripts.every(function (e) { return e !== null && typeof e === "object"; }) &&
        list(s.objects) &&
        s.objects.every(function (e) {
          return list(e) && typeof e[1] === "string" && (e[0] === null || whole(e[0], places - 1));
        }) &&
        (s.links === undefined ||
          (s.links !== null && typeof s.links === "object" && whole(s.links.pushed, 0xffffffff) && list(s.links.phages) &&
            s.links.phages.every(function (p) { return whole(p, 0xffffffff); })))
      );
    };
    const cell = function (v, at) {
      return whole(v[at], 255) && whole(v[at + 1], 0xffffffff) && whole(v[at + 2], 255);
    };
    // A whole grid: runs of at least one cell that fill it exactly.
    const runsFit = function (s) {
      if (!sized(s) || !list(s.runs) || s.runs.length % 4) return false;
      let count = 0;
      for (let r = 0; r < s.runs.length; r += 4) {
        if (!cell(s.runs, r) || !whole(s.runs[r + 3], s.width * s.height - count) || s.runs[r + 3] < 1) return false;
        count += s.runs[r + 3];
      }
      return count === s.width * s.height;
    };
    const cellsFit = function (s, width, height) {
      if (s.width !== width || s.height !== height || !list(s.cells) || s.cells.length % 4) return false;
      for (let c = 0; c < s.cells.length; c += 4) if (!whole(s.cells[c], width * height - 1) || !cell(s.cells, c + 1)) return false;
      return true;
    };
    // Each step from the top of its stack applies to the grid the one
    // before it leaves.
    const chain = function (steps, width, height) {
      for (let i = steps.length - 1; i >= 0; i -= 1) {
        const s = steps[i];
        if (!state(s) || !(s.runs !== undefined ? runsFit(s) : cellsFit(s, width, height))) return false;
        width = s.width;
        height = s.height;
      }
      return true;
    };
    if (!whole(places, world.objectCount + codec.kMaxCells) || places < world.objectCount || !list(history.undo) || !list(history.redo)) return false;
    if (history.form !== kHistoryForm) {
      const fits = function (s) {
        return state(s) && sized(s) && [s.tiles, s.paint, s.keys].every(function (a) { return list(a) && a.length === s.width * s.height; });
      };
      return (history.current === undefined || history.current === null || fits(history.current)) && history.undo.every(fits) && history.redo.every(fits);
    }
    const current = history.current;
    if (!state(current) || !runsFit(current)) return false;
    const g = world.grid;
    const width = current.edited ? current.width : g.width;
    const height = current.edited ? current.height : g.height;
    return chain(history.undo, width, height) && chain(history.redo, width, height);
  }
  // The steps of the older forms hold whole grids: as runs, they read as
  // steps of this form.
  function wholeGrids(history) {
    [history.current].concat(history.undo, history.redo).forEach(function (s) {
      if (!s) return;
      s.runs = runsOf(Uint8Array.from(s.tiles), Uint32Array.from(s.paint), Uint8Array.from(s.keys));
      delete s.tiles;
      delete s.paint;
      delete s.keys;
    });
    history.form = kHistoryForm;
  }
  // A history of the first layout kept only the objects placed in the
  // editor, the file's own standing before them: each step gets the file's
  // objects back in front, so no unsaved edit is lost.
  function upgradeHistory(history) {
    const file = world.objects.map(function (o) {
      return [o.origin, window.qvxBase64(o.bytes)];
    });
    const steps = [history.current].concat(history.undo || [], history.redo || []);
    if (!steps.every(function (step) { return step && Array.isArray(step.objects) && step.objects.every(function (o) { return typeof o === "string"; }); })) return;
    steps.forEach(function (step) {
      step.objects = file.concat(step.objects.map(function (o) {
        return [null, o];
      }));
    });
    history.form = kHistoryWholeForm;
  }
  // Edits in one burst (a drag of the mouse, a run of undos) write the
  // history once, at the end of the burst: a drag ends when the button is
  // released, or a second after the write was due. The promise resolves
  // once the game has it.
  let historyWaiting = null;
  let strokeEnds = [];
  function strokeEnded() {
    const ends = strokeEnds;
    strokeEnds = [];
    ends.forEach(function (end) {
      end();
    });
  }
  function keepHistory() {
    if (!historyWaiting)
      historyWaiting = new Promise(function (resolve) {
        setTimeout(resolve, 0);
      })
        .then(function () {
          if (stroke)
            return new Promise(function (resolve) {
              strokeEnds.push(resolve);
              setTimeout(resolve, 1000);
            });
        })
        .then(function () {
          historyWaiting = null;
          const bytes = new TextEncoder().encode(historyText());
          return qvxCall("mine.keepHistory", { name: name, file: window.qvxBase64(bytes) }).then(
            function () {
              return true;
            },
            function (error) {
              note("The undo steps were not kept: " + error.message + ".");
              return false;
            }
          );
        });
    return historyWaiting;
  }

  // ---- drawing ----
  function ink(name) {
    return getComputedStyle(document.documentElement).getPropertyValue(name).trim() || "#000";
  }
  // One atlas picture with its centre at (x, y) in the canvas's pixels.
  function stamp(c, place, x, y) {
    const k = kPx / atlas.cell;
    const w = place[2] * k;
    const h = place[3] * k;
    c.drawImage(atlasImage, place[0], place[1], place[2], place[3], x + place[4] * k - w / 2, y + place[5] * k - h / 2, w, h);
  }
  function objectPlace(o) {
    if (o.kind === 20 && o.type >= 0 && o.type < atlas.pickups.length) return atlas.pickups[o.type];
    return atlas.kinds[String(o.kind)] || null;
  }
  // The canvas holds only the cells in view (a canvas of the largest
  // grid, 20480 pixels a side, would show nothing): it lies over them in a
  // box of the whole grid's size, which the view scrolls.
  let drawn = null;
  // The cells in view: from the one at the view's top left corner on.
  function inView() {
    const g = world.grid;
    const view = $("ed-view");
    const x0 = Math.min(Math.max(1, g.width) - 1, Math.floor(view.scrollLeft / kPx));
    const y0 = Math.min(Math.max(1, g.height) - 1, Math.floor(view.scrollTop / kPx));
    return {
      x0: x0,
      y0: y0,
      x1: Math.min(Math.max(1, g.width), x0 + Math.ceil(view.clientWidth / kPx) + 1),
      y1: Math.min(Math.max(1, g.height), y0 + Math.ceil(view.clientHeight / kPx) + 1),
    };
  }
  function sameCells(a, b) {
    return !!a && !!b && a.x0 === b.x0 && a.y0 === b.y0 && a.x1 === b.x1 && a.y1 === b.y1;
  }
  // Draws the cells in view, or only those around the given ones: an edit
  // redraws the cells it changed and their neighbours, which pictures of
  // objects may reach into.
  function draw(around) {
    const g = world.grid;
    const canvas = $("ed-canvas");
    const box = $("ed-grid");
    box.style.width = Math.max(1, g.width) * kPx + "px";
    box.style.height = Math.max(1, g.height) * kPx + "px";
    const cells = inView();
    if (!around || !sameCells(cells, drawn)) {
      drawn = cells;
      canvas.style.left = cells.x0 * kPx + "px";
      canvas.style.top = cells.y0 * kPx + "px";
      canvas.width = (cells.x1 - cells.x0) * kPx;
      canvas.height = (cells.y1 - cells.y0) * kPx;
      drawArea(canvas, cells.x0, cells.y0, Math.min(g.width, cells.x1), Math.min(g.height, cells.y1));
      return;
    }
    around.forEach(function (p) {
      const x0 = Math.max(drawn.x0, p[0] - 1);
      const y0 = Math.max(drawn.y0, p[1] - 1);
      const x1 = Math.min(drawn.x1, p[0] + 2);
      const y1 = Math.min(drawn.y1, p[1] + 2);
      if (x0 < x1 && y0 < y1) drawArea(canvas, x0, y0, x1, y1);
    });
  }
  // Scrolled or resized, the view shows other cells: they are drawn.
  function follow() {
    if (world && !sameCells(inView(), drawn)) draw();
  }
  function drawArea(canvas, x0, y0, x1, y1) {
    const c = canvas.getContext("2d");
    c.save();
    // The grid's pixels from the canvas's first cell on.
    c.translate(-drawn.x0 * kPx, -drawn.y0 * kPx);
    c.beginPath();
    c.rect(x0 * kPx, y0 * kPx, (x1 - x0) * kPx, (y1 - y0) * kPx);
    c.clip();
    c.imageSmoothingEnabled = true;
    c.font = "9px monospace";
    c.textAlign = "center";
    c.textBaseline = "middle";
    const pictures = atlas && atlasImage && atlasImage.complete && atlasImage.naturalWidth > 0;
    if (pictures) {
      // The backdrop behind the grid, at the editor's scale.
      const b = atlas.backdrop;
      const k = kPx / atlas.cell;
      const bw = b[2] * k;
      const bh = b[3] * k;
      for (let y = Math.floor((y0 * kPx) / bh) * bh; y < y1 * kPx; y += bh)
        for (let x = Math.floor((x0 * kPx) / bw) * bw; x < x1 * kPx; x += bw) c.drawImage(atlasImage, b[0], b[1], b[2], b[3], x, y, bw, bh);
    } else {
      c.fillStyle = ink("--ink-night-dark");
      c.fillRect(x0 * kPx, y0 * kPx, (x1 - x0) * kPx, (y1 - y0) * kPx);
    }
    for (let y = y0; y < y1; y += 1)
      for (let x = x0; x < x1; x += 1) drawCell(c, pictures, x, y);
    const s = kPx / codec.kCell;
    // Objects whose pictures may reach into the drawn cells.
    const near = function (pos) {
      const cell = codec.cellOf(pos);
      return cell.x >= x0 - 2 && cell.x < x1 + 2 && cell.y >= y0 - 2 && cell.y < y1 + 2;
    };
    world.objects.forEach(function (o) {
      if (!near(o.position)) return;
      const place = pictures && objectPlace(o);
      if (place) stamp(c, place, o.position.x * s, o.position.y * s);
      else mark(c, o.position, ink("--ink-violet"), "O");
      if (o.key) {
        c.fillStyle = ink("--ink-gold-light");
        c.fillText(String(o.key), o.position.x * s + kPx / 2 - 3, o.position.y * s - kPx / 2 + 4);
      }
    });
    // The selected object's cell gets a frame.
    const chosen = selectedObject();
    if (chosen && selected.x >= x0 && selected.x < x1 && selected.y >= y0 && selected.y < y1) {
      c.strokeStyle = ink("--ink-cyan-light");
      c.setLineDash([3, 2]);
      c.strokeRect(selected.x * kPx + 0.5, selected.y * kPx + 0.5, kPx - 1, kPx - 1);
      c.setLineDash([]);
    }
    const robot = world.robot && world.robot.position;
    const goal = world.goal && world.goal.position;
    if (robot && near(robot)) {
      if (pictures) stamp(c, atlas.robot, robot.x * s, robot.y * s);
      else mark(c, robot, ink("--ink-cyan-light"), "R");
    }
    if (goal && near(goal)) {
      if (pictures) stamp(c, atlas.goal, goal.x * s, goal.y * s);
      else mark(c, goal, ink("--ink-gold-light"), "G");
    }
    if (document.activeElement === canvas) {
      c.strokeStyle = ink("--ink-gold");
      c.lineWidth = 2;
      c.strokeRect(cursor[0] * kPx + 1, cursor[1] * kPx + 1, kPx - 2, kPx - 2);
      c.lineWidth = 1;
    }
    c.restore();
  }
  // Without the pictures: a square and a letter.
  function mark(c, pos, color, letter) {
    const x = Math.floor(pos.x / codec.kCell);
    const y = Math.floor(pos.y / codec.kCell);
    c.fillStyle = color;
    c.fillRect(x * kPx + 2, y * kPx + 2, kPx - 4, kPx - 4);
    c.fillStyle = ink("--ink-outline");
    c.fillText(letter, x * kPx + kPx / 2, y * kPx + kPx / 2);
  }
  // The keyboard's and the pad's cell: arrows move it, Enter applies the tool.
  let cursor = [0, 0];
  window.qvxEditorKey = function (name) {
    const g = world.grid;
    const step = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[name];
    if (step) {
      const next = [Math.min(g.width - 1, Math.max(0, cursor[0] + step[0])), Math.min(g.height - 1, Math.max(0, cursor[1] + step[1]))];
      // At the grid's edge the focus moves on instead.
      if (next[0] === cursor[0] && next[1] === cursor[1]) return false;
      moveCursor(next[0], next[1]);
      showCursor();
      return true;
    }
    if (name === "Enter") {
      apply(cursor[0], cursor[1]);
      return true;
    }
    return false;
  };
  // The keyboard's cell goes to a cell: by an arrow, or by a click there.
  function moveCursor(x, y) {
    const was = cursor;
    cursor = [x, y];
    draw([was, cursor]);
  }
  // The view follows the cursor through a grid larger than it.
  function showCursor() {
    const view = $("ed-view");
    const left = cursor[0] * kPx;
    const top = cursor[1] * kPx;
    if (left < view.scrollLeft) view.scrollLeft = left;
    else if (left + kPx > view.scrollLeft + view.clientWidth) view.scrollLeft = left + kPx - view.clientWidth;
    if (top < view.scrollTop) view.scrollTop = top;
    else if (top + kPx > view.scrollTop + view.clientHeight) view.scrollTop = top + kPx - view.clientHeight;
    follow();
  }
  // The keyboard's cell, for the checks.
  window.qvxEditorCursor = function () {
    return cursor.slice();
  };
  // Where the keyboard's cell shows in the window: an arrow that leaves the
  // grid where no control lies that way goes to the control nearest it.
  function cursorRect() {
    const r = $("ed-grid").getBoundingClientRect();
    const left = r.left + cursor[0] * kPx;
    const top = r.top + cursor[1] * kPx;
    return { left: left, top: top, right: left + kPx, bottom: top + kPx };
  }
  // A cell as the game draws it: its paint, else its tile code's picture;
  // a keyed cell gets a frame and its key.
  function drawCell(c, pictures, x, y) {
    const g = world.grid;
    const i = y * g.width + x;
    const tile = g.tiles[i];
    const paint = g.paint[i];
    const cx = x * kPx + kPx / 2;
    const cy = y * kPx + kPx / 2;
    if (pictures) {
      if (paint) {
        if (paint - 1 < atlas.paint.length) stamp(c, atlas.paint[paint - 1], cx, cy);
      } else if (tile && tile < atlas.tiles.length) stamp(c, atlas.tiles[tile], cx, cy);
      else if (tile) {
        // A code the game has no picture for: its number.
        c.fillStyle = ink("--ink-white");
        c.fillText(String(tile), cx, cy);
      }
    } else if (tile || paint) {
      c.fillStyle = ink(paint ? "--ink-moss" : "--ink-stone");
      c.fillRect(x * kPx, y * kPx, kPx, kPx);
    }
    if (g.keys[i]) {
      c.strokeStyle = ink("--ink-gold-light");
      c.strokeRect(x * kPx + 1.5, y * kPx + 1.5, kPx - 3, kPx - 3);
      c.fillStyle = ink("--ink-gold-light");
      c.fillText(String(g.keys[i]), cx, y * kPx + kPx - 5);
    }
  }
  function facts() {
    const g = world.grid;
    $("ed-facts").textContent = g.width + " x " + g.height + (dirty ? " (not saved)" : "") + ", " + undo.length + (undo.length === 1 ? " step" : " steps") + " to undo";
    if (dirty && noteOfSave) note("");
    $("ed-undo").disabled = !undo.length;
    $("ed-redo").disabled = !redo.length;
    $("ed-width").value = g.width;
    $("ed-height").value = g.height;
    showSwatches();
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
    const g = world.grid;
    if (x < 0 || y < 0 || x >= g.width || y >= g.height) return;
    const i = y * g.width + x;
    // Objects stand in their cell's centre, as the game places them.
    const center = { x: x * codec.kCell + codec.kCell / 2, y: y * codec.kCell + codec.kCell / 2 };
    // The cell, and where the robot or the goal stood before a move.
    const around = [[x, y]];
    [tool === "robot" && world.robot, tool === "goal" && world.goal].forEach(function (piece) {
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
      select(x, y);
      return;
    }
    edit(function () {
      if (tool === "tile") g.tiles[i] = number("ed-tile", 0, 127);
      else if (tool === "paint") g.paint[i] = number("ed-paint", 0, 512);
      else if (tool === "key") g.keys[i] = number("ed-key", 1, 255);
      else if (tool === "erase") {
        g.tiles[i] = 0;
        g.paint[i] = 0;
        g.keys[i] = 0;
        world.objects = world.objects.filter(function (o) {
          return !inCell(o);
        });
      } else if (tool === "robot" && world.robot) world.robot.position = center;
      else if (tool === "goal" && world.goal) world.goal.position = center;
      else if (tool === "object" || tool === "pickup") {
        // One object to a cell: the new one takes the place of the old.
        const kind = tool === "pickup" ? 20 : Number($("ed-kind").value);
        const placed = codec.objectMessage(kind, x, y, {
          values: template(kind),
          key: number("ed-okey", 0, 255),
        });
        world.objects = world.objects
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
    if (selected !== null) reselect();
  }
  window.qvxEditorApply = function (chosen, x, y) {
    tool = chosen;
    apply(x, y);
  };

  // ---- the fields of an object's kind ----
  // The values new objects of each kind get, by kind field: the class's
  // starting values as the game writes them (js/kinds.js, made by the
  // build), else what an empty kind message reads as.
  const templates = {};
  // The selected object: its place in the list and its cell.
  let selected = null;
  function template(kind) {
    if (!templates[kind]) {
      const starts = window.qvxKindStarts || {};
      const start = typeof starts[kind] === "string" ? window.qvxUnbase64(starts[kind]) : new Uint8Array(0);
      templates[kind] = codec.kindMessageValues(kind, start);
      // A new pickup is of a type; -1 is only for pickups read so.
      if (kind === 20 && templates[kind][1] < 0) templates[kind][1] = 0;
    }
    return templates[kind];
  }
  function selectedObject() {
    return selected !== null ? world.objects[selected.index] : null;
  }
  function objectsIn(x, y) {
    const found = [];
    world.objects.forEach(function (o, i) {
      const at = codec.cellOf(o.position);
      if (at.x === x && at.y === y) found.push(i);
    });
    return found;
  }
  // Selects the object in a cell; again in the same cell, the next one
  // standing there.
  function select(x, y) {
    const was = selected;
    const here = objectsIn(x, y);
    if (!here.length) selected = null;
    else {
      const after = was && was.x === x && was.y === y ? here.indexOf(was.index) + 1 : 0;
      selected = { index: here[after % here.length], x: x, y: y };
    }
    draw(was ? [[was.x, was.y], [x, y]] : [[x, y]]);
    fillForm();
  }
  // After an edit, undo or redo: the selection stays on an object in its
  // cell, else it goes.
  function reselect() {
    if (selected === null) return;
    const here = objectsIn(selected.x, selected.y);
    if (!here.length) {
      // The frame goes with the selection.
      const was = selected;
      selected = null;
      draw([[was.x, was.y]]);
    } else if (!here.includes(selected.index)) selected.index = here[here.length - 1];
    fillForm();
  }
  const kInt32 = [-2147483648, 2147483647];
  const kRanges = { int: kInt32, int8: [-128, 127], uint: [0, 4294967295], pickup: [-1, 35], key: [0, 255], cell: kInt32, hub: kInt32 };
  // The shortest text that reads back as the same float.
  function floatText(value) {
    if (Object.is(value, -0)) return "-0";
    if (!isFinite(value)) return String(value);
    for (let p = 1; p < 10; p += 1) {
      const text = String(Number(value.toPrecision(p)));
      if (Math.fround(Number(text)) === value) return text;
    }
    return String(value);
  }
  // A typed value checked against its field's type and range; an Error
  // names what is wrong.
  function parseValue(type, label, text) {
    const t = text.trim();
    if (type === "float") {
      const v = t === "" ? NaN : Number(t);
      if (!isFinite(v) || !isFinite(Math.fround(v))) throw new Error(label + ": a number is needed (at most 3.4e38 either way).");
      return Math.fround(v);
    }
    const range = kRanges[type] || kInt32;
    if (!/^-?[0-9]+$/.test(t) || Number(t) < range[0] || Number(t) > range[1])
      throw new Error(label + ": a whole number from " + range[0] + " to " + range[1] + " is needed.");
    return Number(t) === 0 ? 0 : Number(t);
  }
  // Writes one field of the selected object, or of the kind's new objects.
  // rebuild: the form changes shape (the burner's kind, the drops, the hub
  // set or not); other edits leave the form, and the focus, as they are.
  function setValue(kind, num, value, rebuild) {
    const o = selectedObject();
    if (!o) {
      template(kind)[num] = value;
      if (rebuild) fillForm();
      return;
    }
    // A waiting acid burner woken takes the values of new burners.
    const bytes = num === "key" ? codec.withKey(o.bytes, value) : codec.withKindValue(o.bytes, num, value, template(34));
    if (bytes.length === o.bytes.length && bytes.every(function (b, i) { return b === o.bytes[i]; })) return;
    const index = selected.index;
    edit(function () {
      world.objects[index] = codec.objectOf(bytes, o.origin);
    }, [[selected.x, selected.y]]);
    if (rebuild) fillForm();
  }
  // The fields' names in a level maker's words; the game's own names stay
  // as the hint.
  const kPlainWords = {
    Type: "Pickup type",
    "Stride phase": "Place in its stride",
    "Walk phase": "Place in its walk",
    "Walk rate": "Walking speed",
    Doomed: "Dying",
    Reserved: "Unused",
    "Step counter": "Steps taken",
    Family: "Family number",
    "Killed with family": "Dies with its family",
    "Lay countdown": "Ticks to laying",
    "Lay cooldown": "Rest after laying",
    "Drop countdown": "Ticks to next drop",
    "Drop animation": "Drop frame",
    "Tick counter": "Ticks counted",
    "Calm countdown": "Ticks to calm",
    "Death countdown": "Ticks to dying",
    "Death timer": "Ticks to dying",
    "Die ticks": "Ticks to dying",
    "Shot countdown": "Ticks to next shot",
    "Fire countdown": "Ticks to firing",
    Hacked: "Hacked by the robot",
    "Fall acceleration": "Gravity",
    "Last departure": "Last left from",
    "Hub cell": "Its hub's cell",
    "Robot near": "Robot close",
    "Arrival cooldown": "Rest after arriving",
    "Not its hub's": "Not its hub's pad",
    "Axis factors": "Speed by axis",
    "Spare point": "Unused point",
    "Stuck count": "Ticks stuck",
    "Acid countdown": "Ticks to acid",
    "Acid period": "Ticks between acid",
    Waiting: "Waits to start",
    Countdown: "Ticks to next step",
    State: "Step it is at",
    "End countdown": "Ticks to the end",
    "Hold ticks": "Ticks it holds",
    "Tick cycle": "Place in its cycle",
    "Turn ticks": "Ticks between turns",
    "First update": "Not moved yet",
    "Awake ticks": "Ticks awake",
    Frame: "Picture frame",
    "Speed factor": "Speed times",
    "Hit countdown": "Ticks to hitting",
    "Target reach": "Reach it aims for",
  };
  function control(kind, spec, value, id) {
    const num = spec[0];
    const type = spec[1];
    const label = kPlainWords[spec[2]] || spec[2];
    const row = document.createElement("label");
    row.className = "field small";
    const name = document.createElement("span");
    name.textContent = label;
    if (label !== spec[2]) name.title = spec[2];
    row.append(name);
    const commit = function (v, rebuild) {
      setValue(kind, num, v, rebuild || type === "waiting" || type === "drops");
    };
    // A text box whose value is checked when it changes; a refused value
    // is named in the note and the box shows the field's value again.
    // display gives the text of the value taken.
    const box = function (boxId, text, read, display) {
      let shown = text;
      const input = document.createElement("input");
      input.id = boxId;
      const range = kRanges[type];
      if (type === "float" || type === "point") {
        input.type = "text";
        input.inputMode = "decimal";
      } else {
        input.type = "number";
        input.step = "1";
        if (range) {
          input.min = String(range[0]);
          input.max = String(range[1]);
        }
      }
      input.value = text;
      input.addEventListener("change", function () {
        try {
          const v = read(input.value);
          note("");
          commit(v);
          shown = display(v);
          input.value = shown;
        } catch (error) {
          note(error.message);
          input.value = shown;
        }
      });
      return input;
    };
    // A pressed-or-not button showing yes/no (or set/none); click gives the
    // new state.
    const toggle = function (on, words, click) {
      const button = document.createElement("button");
      button.className = "tag";
      button.id = id;
      button.textContent = on ? words[0] : words[1];
      button.setAttribute("aria-pressed", String(on));
      button.addEventListener("click", function (event) {
        event.preventDefault();
        click(button.getAttribute("aria-pressed") !== "true", button);
      });
      return button;
    };
    if (type === "bool" || type === "waiting") {
      row.append(
        toggle(!!value, ["yes", "no"], function (on, button) {
          button.setAttribute("aria-pressed", String(on));
          button.textContent = on ? "yes" : "no";
          commit(on);
        })
      );
    } else if (type === "point" || type === "cell" || type === "hub") {
      const kindOf = type === "point" ? "float" : "int";
      const show = function (v) {
        return kindOf === "float" ? floatText(v) : String(v);
      };
      // The pair as the field holds it now: an edit of x, then of y, keeps
      // both.
      const at = value ? { x: value.x, y: value.y } : { x: 0, y: 0 };
      const pair = function (which) {
        return box(
          id + "-" + which,
          show(at[which]),
          function (text) {
            at[which] = parseValue(kindOf === "float" ? "float" : type, label + " " + which, text);
            return { x: at.x, y: at.y };
          },
          function () {
            return show(at[which]);
          }
        );
      };
      const x = pair("x");
      const y = pair("y");
      if (type === "hub") {
        // Present or not: a pad that no hub lists has none.
        row.append(
          toggle(!!value, ["set", "none"], function () {
            commit(value ? null : { x: 0, y: 0 }, true);
          })
        );
        const cells = document.createElement("label");
        cells.className = "field small";
        cells.append(document.createElement("span"), x, y);
        x.disabled = y.disabled = !value;
        return [row, cells];
      }
      row.append(x, y);
    } else if (type === "text") {
      const input = document.createElement("input");
      input.type = "text";
      input.id = id;
      input.maxLength = 200;
      input.value = value;
      input.addEventListener("change", function () {
        // The game's reader stops at a zero byte.
        commit(input.value.replace(/\0/g, ""));
      });
      row.append(input);
    } else if (type === "owner" || type === "belt") {
      const list = document.createElement("select");
      list.id = id;
      const choices = [[0, "none"]];
      if (type === "belt") choices.push([59, "belt 59"], [60, "belt 60"]);
      else
        world.objects.forEach(function (o) {
          // Only a drip read from the file has a place the drop can name.
          if (o.kind !== 24 || o.origin === null) return;
          const at = codec.cellOf(o.position);
          choices.push([o.origin + 1, "drip at " + at.x + ", " + at.y]);
        });
      if (!choices.some(function (c) { return c[0] === value; })) choices.push([value, "place " + value]);
      const unsaved = type === "owner" && world.objects.some(function (o) { return o.kind === 24 && o.origin === null; });
      choices.forEach(function (c) {
        const option = document.createElement("option");
        option.value = String(c[0]);
        option.textContent = c[1];
        list.append(option);
      });
      if (unsaved) {
        // A drip placed since the last save has no place in the file yet.
        const later = document.createElement("option");
        later.disabled = true;
        later.textContent = "new drips: save first";
        list.append(later);
      }
      list.value = String(value);
      list.addEventListener("change", function () {
        commit(Number(list.value));
      });
      row.append(list);
    } else if (type === "drops") {
      // One row a drop: its tick and energy; a drop of 0 and 0 is not kept.
      const rows = [row];
      value.forEach(function (drop, i) {
        const line = document.createElement("label");
        line.className = "field small";
        const change = function (which) {
          return box(
            id + "-" + i + "-" + which,
            String(drop[which]),
            function (text) {
              const v = parseValue("int", label + " " + which, text);
              return value.map(function (d, k) {
                return k === i ? Object.assign({}, d, which === "tick" ? { tick: v } : { energy: v }) : d;
              });
            },
            function (drops) {
              return String(drops[i][which]);
            }
          );
        };
        const remove = document.createElement("button");
        remove.className = "tag";
        remove.id = id + "-" + i + "-remove";
        remove.textContent = "x";
        remove.title = "Remove this drop";
        remove.addEventListener("click", function (event) {
          event.preventDefault();
          commit(value.filter(function (d, k) { return k !== i; }));
        });
        const name = document.createElement("span");
        name.textContent = "#" + (i + 1);
        name.append(" ", remove);
        line.append(name, change("tick"), change("energy"));
        rows.push(line);
      });
      const add = document.createElement("button");
      add.className = "tag";
      add.id = id + "-add";
      add.textContent = "Add drop";
      add.addEventListener("click", function (event) {
        event.preventDefault();
        commit(value.concat([{ tick: 0, energy: 1 }]));
      });
      row.append(add);
      return rows;
    } else if (type === "pickup") {
      const input = box(id, String(value), function (text) {
        return parseValue(type, label, text);
      }, String);
      const swatch = swatchFor("pickup", id, id + "-pick");
      input.addEventListener("change", function () {
        showSwatch(swatch);
      });
      row.classList.add("picked");
      row.append(swatch, input);
      setTimeout(function () {
        showSwatch(swatch);
      }, 0);
    } else {
      row.append(
        box(
          id,
          type === "float" ? floatText(value) : String(value),
          function (text) {
            return parseValue(type, label, text);
          },
          function (v) {
            return type === "float" ? floatText(v) : String(v);
          }
        )
      );
    }
    return [row];
  }
  // The form of the selected object's kind fields, else of the chosen
  // kind's new objects.
  function fillForm() {
    const form = $("ed-form");
    if (!form || !world) return;
    closePalette(false);
    form.textContent = "";
    const o = selectedObject();
    const own = o ? o.kind : Number($("ed-kind").value);
    const values = o ? codec.kindValues(o) : template(own);
    // A new acid burner set waiting shows the waiting kind's fields.
    const kind = !o && own === 34 && values.waiting ? 45 : own;
    const head = document.createElement("p");
    head.className = "facts";
    head.id = "ed-form-head";
    head.textContent = o ? "Selected: " + codec.kKinds[kind].name + " in " + selected.x + ", " + selected.y : "New " + codec.kKinds[kind].name.toLowerCase();
    form.append(head);
    const specs = (codec.kKindFields[kind] || []).slice();
    if (o) {
      specs.unshift(["key", "key", "Key"]);
      values.key = o.key;
    }
    if (!specs.length) {
      const none = document.createElement("p");
      none.className = "facts";
      none.textContent = "No fields of its own.";
      form.append(none);
    }
    specs.forEach(function (spec) {
      control(own, spec, values[spec[0]], "ed-f-" + spec[0]).forEach(function (node) {
        form.append(node);
      });
    });
  }
  window.qvxEditorSelected = function () {
    return selected ? { index: selected.index, x: selected.x, y: selected.y } : null;
  };

  function resize(width, height) {
    const g = world.grid;
    if (width < 1 || height < 1 || width * height > codec.kMaxCells) {
      note("A grid holds 1 to 1,048,576 cells.");
      return;
    }
    edit(function () {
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
      $("ed-song" + n).value = world.songs[n - 1];
    });
    const list = $("ed-scripts");
    list.textContent = "";
    world.scripts.forEach(function (entry, index) {
      const item = document.createElement("li");
      const drop = document.createElement("button");
      drop.className = "item";
      drop.textContent = "Drop";
      drop.addEventListener("click", function () {
        edit(function () {
          world.scripts.splice(index, 1);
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
      button.setAttribute("aria-pressed", String(parts.tags.includes(tag)));
      button.addEventListener("click", function () {
        setTag(tag, !parts.tags.includes(tag));
        fillExtra();
      });
      box.append(button);
    });
  }
  // Tags are kept in the table's order.
  function setTag(tag, on) {
    edit(function () {
      const kept = parts.tags.filter(function (t) {
        return !window.qvxTags.includes(t);
      });
      const known = window.qvxTags.filter(function (t) {
        return t === tag ? on : parts.tags.includes(t);
      });
      parts.tags = known.concat(kept);
    });
  }
  function setSong(n, text) {
    edit(function () {
      world.songs[n - 1] = text;
    });
  }
  function addScript(key, source, song) {
    edit(function () {
      world.scripts.push({ key: key & 0xff, song: song || 0, source: song ? null : source, kept: null });
    });
  }
  window.qvxEditorEdits = { setTag: setTag, setSong: setSong, addScript: addScript, undo: stepBack, redo: stepForward };

  // ---- open, save, test ----
  async function open(levelName) {
    // The last level's history is written before another opens.
    if (historyWaiting) await historyWaiting;
    name = levelName;
    note("");
    const files = await qvxCall("mine.read", { name: name });
    const bytes = window.qvxUnbase64(files.file);
    parts = await codec.readLevelFile(bytes);
    savedTags = parts.tags.slice();
    world = codec.decodeWorld(parts.world);
    world.places = world.objectCount;
    baseHash = codec.contentHash(parts.world);
    undo = [];
    redo = [];
    dirty = false;
    // The history comes back when it starts from this very world.
    const kept = await qvxCall("mine.history", { name: name });
    if (kept) {
      const file = world;
      try {
        const history = JSON.parse(new TextDecoder().decode(window.qvxUnbase64(kept)));
        if (history && history.form === undefined) upgradeHistory(history);
        const form = history && history.form;
        if ((form === kHistoryForm || form === kHistoryWholeForm || form === kHistoryLinkedForm) && history.hash === baseHash) {
          const places = history.places === undefined ? world.objectCount : history.places;
          if (!historyFits(history, places)) throw new Error("a history that does not fit its level");
          if (form !== kHistoryForm) wholeGrids(history);
          if (history.current && history.current.edited) {
            const read = readState(history.current);
            setGrid(history.current);
            setState(read);
            dirty = true;
          }
          world.places = places;
          undo = history.undo;
          redo = history.redo;
        }
      } catch (error) {
        world = file;
        world.places = world.objectCount;
        undo = [];
        redo = [];
        dirty = false;
        note("The undo steps kept with this level could not be read; they were left out.");
      }
    }
    await qvxCall("editor.open", { name: name });
    $("ed-name").textContent = name;
    $("ed-extra").hidden = true;
    $("ed-body").hidden = false;
    selected = null;
    // A level opened starts with the keyboard's cell in its corner, never
    // where another level left it.
    cursor = [0, 0];
    // Shown first, so that the grid is drawn to the view's size.
    menu.show("editor");
    $("ed-view").scrollTop = 0;
    $("ed-view").scrollLeft = 0;
    draw();
    facts();
    fillForm();
    return world;
  }

  // Where each place of the history goes once this world is saved: an
  // object the file keeps takes its place in it; one the file drops that a
  // step still holds goes past the file's own places, so that an undo
  // brings it back with every link to it; any other is gone (-1). places:
  // the count of places after the save.
  function savedPlaces() {
    const size = Math.max(world.objectCount || 0, world.places || 0);
    const map = new Array(size).fill(-1);
    world.objects.forEach(function (o, i) {
      if (o.origin !== null && o.origin < size) map[o.origin] = i;
    });
    const held = new Array(size).fill(false);
    undo.concat(redo).forEach(function (step) {
      step.objects.forEach(function (e) {
        if (e[0] !== null && e[0] < size) held[e[0]] = true;
      });
    });
    let places = world.objects.length;
    map.forEach(function (v, p) {
      if (v < 0 && held[p]) map[p] = places++;
    });
    const same = places === size && map.every(function (v, i) { return v === i; });
    return { map: map, places: places, same: same };
  }
  // A step of the history taken to the file just saved: its objects go to
  // their places, its references by place follow them, and it keeps links
  // of its own (the robot's crate, the phages' order) where they differ
  // from the saved file's. It is always written as edited, since the saved
  // file is no longer its original. before, after: the links of the files
  // read and saved.
  function rebased(step, moved, before, after) {
    const out = Object.assign({}, step, { edited: true });
    delete out.links;
    if (!moved.same)
      out.objects = step.objects.map(function (e) {
        const o = codec.movedObject(codec.objectOf(window.qvxUnbase64(e[1]), e[0]), moved.map);
        return [o.origin, window.qvxBase64(o.bytes)];
      });
    const links = codec.movedLinks(step.links || before, moved.map);
    if (!codec.sameLinks(links, after)) out.links = links;
    return out;
  }

  async function save() {
    const was = parts.world;
    parts.world = codec.encodeWorld(world);
    const bytes = await codec.writeLevelFile(parts);
    try {
      await qvxCall("mine.write", { name: name, file: window.qvxBase64(bytes) });
    } catch (error) {
      parts.world = was;
      throw new Error("The level was not saved (" + error.message + "); your edits are kept.");
    }
    savedTags = parts.tags.slice();
    // The saved world is the new start of the history; the steps stay.
    const moved = savedPlaces();
    const before = codec.fileLinks(world);
    world = codec.decodeWorld(parts.world);
    world.places = moved.places;
    baseHash = codec.contentHash(parts.world);
    const after = codec.fileLinks(world);
    undo = undo.map(function (step) {
      return rebased(step, moved, before, after);
    });
    redo = redo.map(function (step) {
      return rebased(step, moved, before, after);
    });
    dirty = false;
    const kept = await keepHistory();
    facts();
    reselect();
    if (kept) note("Saved.", true, true);
    else note("Saved, but the undo steps were not kept.", false, true);
    return bytes;
  }

  // Test saves the level and plays it; its win page goes back to the
  // editor.
  function test() {
    (dirty ? save() : Promise.resolve())
      .then(function () {
        testing = true;
        menu.started("Editor", test);
        return qvxCall("editor.test", { name: name });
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
    draw();
    facts();
    if (!window.qvxStart.still) $("ed-canvas").focus();
    showCursor();
  }
  const previousLeft = menu.onLeft;
  menu.onLeft = function () {
    if (testing && world) {
      backFromTest();
      return true;
    }
    return !!(previousLeft && previousLeft());
  };

  // Whether the level shown differs from its file.
  function unsaved() {
    return dirty && (codec.contentHash(codec.encodeWorld(world)) !== baseHash || parts.tags.join() !== savedTags.join());
  }
  // The edits since the last save left out: the level as saved again, as a
  // step of its own, so that an undo brings them back.
  function dropEdits() {
    const state = stateOf();
    const was = gridCopy();
    const places = world.places;
    world = codec.decodeWorld(parts.world);
    world.places = places;
    parts.tags = savedTags.slice();
    undo.push(Object.assign(state, gridBackTo(was)));
    redo = [];
    dirty = false;
    selected = null;
    return keepHistory();
  }

  // Close with unsaved edits asks whether to save them; Cancel stays, the
  // frame where it was.
  let leaveFrom = null;
  function close() {
    if (!unsaved()) return leave();
    leaveFrom = document.activeElement;
    window.qvxNamed($("el-title"), ["Save the edits to ", name, "?"]);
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
    if (window.qvxOpenMine) window.qvxOpenMine(name);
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
      return keepHistory();
    },
    steps: function () {
      return undo.length;
    },
    world: function () {
      return world;
    },
    parts: function () {
      return parts;
    },
    dirty: function () {
      return dirty;
    },
  };

  // ---- tiles, paint and pickups chosen from their pictures ----
  // which: "tile" (codes, 0 empty), "paint" (indexes, 0 none), "pickup"
  // (types).
  function pictureOf(which, value) {
    if (!atlas) return null;
    if (which === "tile") return value > 0 && value < atlas.tiles.length ? atlas.tiles[value] : null;
    if (which === "paint") return value > 0 && value <= atlas.paint.length ? atlas.paint[value - 1] : null;
    return value >= 0 && value < atlas.pickups.length ? atlas.pickups[value] : null;
  }
  function choicesOf(which) {
    const count = which === "tile" ? atlas.tiles.length : which === "paint" ? atlas.paint.length + 1 : atlas.pickups.length;
    return Array.from({ length: count }, function (v, i) {
      return i;
    });
  }
  const kWords = { tile: "Tile", paint: "Paint", pickup: "Pickup type" };
  // A picture in a small canvas of its own, whole and centred.
  function pictureCanvas(which, value) {
    const size = 32;
    const canvas = document.createElement("canvas");
    canvas.width = size;
    canvas.height = size;
    const place = pictureOf(which, value);
    if (place && atlasImage) {
      const c = canvas.getContext("2d");
      const k = Math.min(size / atlas.cell, size / place[2], size / place[3]);
      const w = place[2] * k;
      const h = place[3] * k;
      c.imageSmoothingEnabled = false;
      c.drawImage(atlasImage, place[0], place[1], place[2], place[3], (size - w) / 2, (size - h) / 2, w, h);
    }
    return canvas;
  }
  // The swatch shows the picture of its number box's value.
  function showSwatch(button) {
    const input = $(button.dataset.input);
    if (!input) return;
    const value = Math.trunc(Number(input.value));
    button.textContent = "";
    button.append(pictureCanvas(button.dataset.which, value));
    button.title = kWords[button.dataset.which] + " " + value + ": choose from the pictures";
  }
  function showSwatches() {
    document.querySelectorAll(".swatch").forEach(showSwatch);
  }
  // Closed, the pictures go back under the paint's row (a form that is
  // rebuilt would take them with it); refocus: the swatch takes the focus.
  function closePalette(refocus) {
    const palette = $("ed-palette");
    if (palette.hidden) return;
    palette.hidden = true;
    palette.textContent = "";
    $("ed-paint").closest(".field").after(palette);
    const from = palette.from && $(palette.from);
    if (from && refocus !== false) from.focus();
  }
  // Every picture of the kind, its number in a corner; one click takes it.
  function openPalette(button) {
    const palette = $("ed-palette");
    if (!palette.hidden && palette.from === button.id) {
      closePalette();
      return;
    }
    if (!atlas) return;
    const which = button.dataset.which;
    const input = $(button.dataset.input);
    palette.textContent = "";
    palette.from = button.id;
    button.closest(".field").after(palette);
    choicesOf(which).forEach(function (value) {
      const choice = document.createElement("button");
      choice.id = "ed-pal-" + value;
      choice.title = kWords[which] + " " + value;
      choice.setAttribute("aria-pressed", String(String(value) === String(Math.trunc(Number(input.value)))));
      const number = document.createElement("span");
      number.textContent = String(value);
      choice.append(pictureCanvas(which, value), number);
      choice.addEventListener("click", function (event) {
        event.preventDefault();
        input.value = String(value);
        input.dispatchEvent(new Event("change"));
        showSwatch(button);
        closePalette();
      });
      palette.append(choice);
    });
    palette.hidden = false;
    const chosen = palette.querySelector('[aria-pressed="true"]') || palette.firstChild;
    if (chosen) {
      chosen.focus();
      chosen.scrollIntoView({ block: "nearest" });
    }
  }
  // A swatch button for a number box: which kind of picture it chooses.
  function swatchFor(which, inputId, buttonId) {
    const button = buttonId && $(buttonId) ? $(buttonId) : document.createElement("button");
    button.className = "swatch";
    if (buttonId) button.id = buttonId;
    button.dataset.which = which;
    button.dataset.input = inputId;
    if (!button.dataset.bound) {
      button.dataset.bound = "1";
      button.addEventListener("click", function (event) {
        event.preventDefault();
        openPalette(button);
      });
    }
    return button;
  }
  window.qvxEditorPalette = openPalette;

  function loadPictures() {
    fetch("img/editor/atlas.json")
      .then(function (answer) {
        if (!answer.ok) throw new Error("no editor pictures");
        return answer.json();
      })
      .then(function (index) {
        const image = new Image();
        image.addEventListener("load", function () {
          atlas = index;
          atlasImage = image;
          showSwatches();
          if (world) draw();
        });
        image.src = "img/editor/atlas.png";
      })
      .catch(function () {});
  }
  // Draws the whole grid again.
  window.qvxEditorRedraw = function () {
    draw();
  };
  // The atlas's index once its picture has loaded, else null.
  window.qvxEditorPictures = function () {
    return atlas && atlasImage ? atlas : null;
  };

  document.addEventListener("DOMContentLoaded", function () {
    loadPictures();
    [["tile", "ed-tile"], ["paint", "ed-paint"]].forEach(function (row) {
      const button = swatchFor(row[0], row[1], row[1] + "-pick");
      $(row[1]).addEventListener("change", function () {
        showSwatch(button);
      });
      showSwatch(button);
    });
    // Escape closes the pictures before it closes the editor.
    $("ed-palette").addEventListener("keydown", function (event) {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        closePalette();
      }
    });
    const kinds = $("ed-kind");
    kinds.addEventListener("change", function () {
      if (selected !== null) {
        const was = selected;
        selected = null;
        draw([[was.x, was.y]]);
      }
      fillForm();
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
        if (tool !== "select" && selected !== null) {
          const was = selected;
          selected = null;
          draw([[was.x, was.y]]);
          fillForm();
        }
      });
      box.append(button);
    });
    let painting = false;
    function cellAt(event) {
      const rect = $("ed-grid").getBoundingClientRect();
      return [Math.floor((event.clientX - rect.left) / kPx), Math.floor((event.clientY - rect.top) / kPx)];
    }
    $("ed-canvas").tabIndex = 0;
    $("ed-canvas").qvxCellRect = cursorRect;
    $("ed-view").addEventListener("scroll", follow);
    new ResizeObserver(follow).observe($("ed-view"));
    $("ed-canvas").addEventListener("focus", function () {
      draw();
    });
    $("ed-canvas").addEventListener("blur", function () {
      draw();
    });
    $("ed-canvas").addEventListener("mousedown", function (event) {
      painting = tool === "tile" || tool === "paint" || tool === "erase";
      stroke = painting;
      strokeTaken = false;
      const cell = cellAt(event);
      const g = world.grid;
      if (cell[0] >= 0 && cell[1] >= 0 && cell[0] < g.width && cell[1] < g.height) moveCursor(cell[0], cell[1]);
      apply(cell[0], cell[1]);
    });
    $("ed-canvas").addEventListener("mousemove", function (event) {
      if (!painting) return;
      const cell = cellAt(event);
      const g = world.grid;
      const i = cell[1] * g.width + cell[0];
      if (cell[0] < 0 || cell[1] < 0 || cell[0] >= g.width || cell[1] >= g.height) return;
      if (cell[0] === cursor[0] && cell[1] === cursor[1]) return;
      moveCursor(cell[0], cell[1]);
      if (tool === "tile" && g.tiles[i] === number("ed-tile", 0, 127)) return;
      apply(cell[0], cell[1]);
    });
    document.addEventListener("mouseup", function () {
      painting = false;
      stroke = false;
      strokeTaken = false;
      strokeEnded();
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
      if (z && !event.shiftKey) stepBack();
      else stepForward();
    });
    $("ed-resize").addEventListener("click", function () {
      resize(number("ed-width", 1, 1048576), number("ed-height", 1, 1048576));
    });
    $("ed-undo").addEventListener("click", stepBack);
    $("ed-redo").addEventListener("click", stepForward);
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
      dropEdits();
      leave();
    });
    $("el-stay").addEventListener("click", stay);
  });
})();
