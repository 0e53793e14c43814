// The level editor's history: the state an edit changes as plain values,
// the steps of undo and redo, and their keeping with the level across
// restarts.
"use strict";

(function () {
  const ed = (window.qvxEd = window.qvxEd || {});
  const codec = window.qvxCodec;
  function $(id) {
    return document.getElementById(id);
  }

  const kHistoryMax = 8 * 1024 * 1024;
  // Histories of another layout are dropped, never misread. Forms 2 and 3
  // kept each step's grid whole (3: with objects its level's file no longer
  // has, places past the file's and the links to them, which a reader of
  // form 2 drops); this form keeps only the cells a step changes, and no
  // older reader reads it.
  const kHistoryForm = 4;
  const kHistoryWholeForm = 2;
  const kHistoryLinkedForm = 3;

  // ---- the state an edit changes, as plain values ----
  // A step of the history: the level's state but for its grid, and of the
  // grid either the cells that differ ("cells": index, tile, paint and key
  // of each; the grid keeps its size) or, where the size differs, the whole
  // grid ("runs": tile, paint, key and count of each run of equal cells).
  // So a step of the largest grid holds only what it changes.
  function stateOf() {
    const s = {
      robot: ed.world.robot ? [ed.world.robot.position.x, ed.world.robot.position.y] : null,
      goal: ed.world.goal ? [ed.world.goal.position.x, ed.world.goal.position.y] : null,
      songs: ed.world.songs.slice(),
      scripts: ed.world.scripts.map(function (s) {
        return { key: s.key, song: s.song, source: s.source, kept: s.kept ? window.qvxBase64(s.kept) : null };
      }),
      tags: ed.parts.tags.slice(),
      objects: ed.world.objects.map(function (o) {
        return [o.origin, window.qvxBase64(o.bytes)];
      }),
      edited: ed.world.edited,
    };
    if (ed.world.links) s.links = ed.world.links;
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
    if (s.robot && ed.world.robot) ed.world.robot.position = { x: s.robot[0], y: s.robot[1] };
    if (s.goal && ed.world.goal) ed.world.goal.position = { x: s.goal[0], y: s.goal[1] };
    ed.world.songs = s.songs.slice();
    ed.world.scripts = read.scripts;
    ed.parts.tags = s.tags.slice();
    ed.world.objects = read.objects;
    ed.world.links = s.links || null;
    ed.world.edited = s.edited;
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
    const g = ed.world.grid;
    return { width: g.width, height: g.height, tiles: g.tiles.slice(), paint: g.paint.slice(), keys: g.keys.slice() };
  }
  // What takes the grid back to the copy was.
  function gridBackTo(was) {
    const g = ed.world.grid;
    if (was.width !== g.width || was.height !== g.height) return { width: was.width, height: was.height, runs: runsOf(was.tiles, was.paint, was.keys) };
    const cells = [];
    for (let i = 0; i < g.tiles.length; i += 1)
      if (g.tiles[i] !== was.tiles[i] || g.paint[i] !== was.paint[i] || g.keys[i] !== was.keys[i]) cells.push(i, was.tiles[i], was.paint[i], was.keys[i]);
    return { width: was.width, height: was.height, cells: cells };
  }
  // Sets the grid a step holds; answers what takes it back.
  function setGrid(step) {
    const g = ed.world.grid;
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
    const g = ed.world.grid;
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
    const g = ed.world.grid;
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
  // The state but for the grid, as text to compare, whether edited or not.
  function stateText(s) {
    return JSON.stringify(Object.assign({}, s, { edited: null }));
  }
  // An edit that changed nothing takes no step and leaves the level as it
  // was, saved or not: no cell differs, and no object (the only other
  // thing a drag changes, by erasing) or, outside a drag, nothing else.
  function changedNothing(back, state, objects) {
    if (back.runs || back.cells.length) return false;
    return state ? stateText(state) === stateText(stateOf()) : objects === ed.world.objects.length;
  }
  function edit(change, around) {
    const joins = ed.stroke && ed.strokeTaken && strokeCells !== null && ed.undo.length > 0;
    const state = joins ? null : stateOf();
    const was = around ? cellsAt(around) : gridCopy();
    const objects = ed.world.objects.length;
    change();
    const back = around ? cellsBackTo(was) : gridBackTo(was);
    if (changedNothing(back, state, objects)) return;
    ed.world.edited = true;
    if (joins) {
      const step = ed.undo[ed.undo.length - 1];
      for (let c = 0; step.cells && back.cells && c < back.cells.length; c += 4)
        if (!strokeCells.has(back.cells[c])) {
          strokeCells.add(back.cells[c]);
          step.cells.push(back.cells[c], back.cells[c + 1], back.cells[c + 2], back.cells[c + 3]);
        }
    } else {
      ed.undo.push(Object.assign(state, back));
      strokeCells = new Set();
      for (let c = 0; back.cells && c < back.cells.length; c += 4) strokeCells.add(back.cells[c]);
    }
    ed.strokeTaken = ed.stroke;
    ed.redo = [];
    ed.dirty = true;
    keepHistory();
    ed.draw(around);
    ed.facts();
  }
  // A step back or forward may reach the level as its file holds it: a
  // state not edited since the file was read or saved.
  function step(from, to) {
    if (!from.length) return false;
    to.push(stepTo(from[from.length - 1]));
    from.pop();
    ed.dirty = ed.world.edited !== false;
    keepHistory();
    ed.draw();
    ed.facts();
    ed.reselect();
    if (!$("ed-extra").hidden) ed.fillExtra();
    return true;
  }
  function stepBack() {
    return step(ed.undo, ed.redo);
  }
  function stepForward() {
    return step(ed.redo, ed.undo);
  }

  // The history goes with the level: the level as it is, its steps, the
  // redo steps and the hash of the world they start from. Over 8 MiB the
  // oldest steps go, and the note says so.
  function historyText() {
    const g = ed.world.grid;
    const current = Object.assign(stateOf(), { width: g.width, height: g.height, runs: runsOf(g.tiles, g.paint, g.keys) });
    let dropped = 0;
    let text;
    for (;;) {
      text = JSON.stringify({ form: kHistoryForm, hash: ed.baseHash, places: ed.world.places, current: current, undo: ed.undo, redo: ed.redo });
      if (text.length <= kHistoryMax || !ed.undo.length) break;
      ed.undo.shift();
      dropped += 1;
    }
    if (dropped) {
      ed.facts();
      ed.note("The " + (dropped === 1 ? "oldest undo step was" : dropped + " oldest undo steps were") + " left out: the steps kept with a level take at most 8 MiB.");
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
    if (!whole(places, ed.world.objectCount + codec.kMaxCells) || places < ed.world.objectCount || !list(history.undo) || !list(history.redo)) return false;
    if (history.form !== kHistoryForm) {
      const fits = function (s) {
        return state(s) && sized(s) && [s.tiles, s.paint, s.keys].every(function (a) { return list(a) && a.length === s.width * s.height; });
      };
      return (history.current === undefined || history.current === null || fits(history.current)) && history.undo.every(fits) && history.redo.every(fits);
    }
    const current = history.current;
    if (!state(current) || !runsFit(current)) return false;
    const g = ed.world.grid;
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
    const file = ed.world.objects.map(function (o) {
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
  // A history kept with the level, read back (base64 of its JSON text):
  // taken when it starts from the world just read and fits it, else left
  // out with a note.
  function takeKeptHistory(kept) {
    const file = ed.world;
    try {
      const history = JSON.parse(new TextDecoder().decode(window.qvxUnbase64(kept)));
      if (history && history.form === undefined) upgradeHistory(history);
      const form = history && history.form;
      if ((form === kHistoryForm || form === kHistoryWholeForm || form === kHistoryLinkedForm) && history.hash === ed.baseHash) {
        const places = history.places === undefined ? ed.world.objectCount : history.places;
        if (!historyFits(history, places)) throw new Error("a history that does not fit its level");
        if (form !== kHistoryForm) wholeGrids(history);
        if (history.current && history.current.edited) {
          const read = readState(history.current);
          setGrid(history.current);
          setState(read);
          ed.dirty = true;
        }
        ed.world.places = places;
        ed.undo = history.undo;
        ed.redo = history.redo;
      }
    } catch (error) {
      ed.world = file;
      ed.world.places = ed.world.objectCount;
      ed.undo = [];
      ed.redo = [];
      ed.dirty = false;
      ed.note("The undo steps kept with this level could not be read; they were left out.");
    }
  }

  // Edits in one burst (a drag of the mouse, a run of undos) write the
  // history once, at the end of the burst: a drag ends when the button is
  // released, or a second after the write was due. The promise resolves
  // once the game has it.
  ed.historyWaiting = null;
  // Why the history last failed to be kept.
  ed.historyFailure = "";
  let strokeEnds = [];
  function strokeEnded() {
    const ends = strokeEnds;
    strokeEnds = [];
    ends.forEach(function (end) {
      end();
    });
  }
  function keepHistory() {
    if (!ed.historyWaiting)
      ed.historyWaiting = new Promise(function (resolve) {
        setTimeout(resolve, 0);
      })
        .then(function () {
          if (ed.stroke)
            return new Promise(function (resolve) {
              strokeEnds.push(resolve);
              setTimeout(resolve, 1000);
            });
        })
        .then(function () {
          ed.historyWaiting = null;
          const bytes = new TextEncoder().encode(historyText());
          return qvxCall("mine.keepHistory", { name: ed.name, file: window.qvxBase64(bytes) }).then(
            function () {
              return true;
            },
            function (error) {
              ed.historyFailure = error.message;
              // A level gone behind the editor's back: Save puts it back.
              const gone = /^its file is gone/.test(error.message);
              ed.note("The undo steps were not kept: " + error.message + "." + (gone ? " Save puts the level back with your edits, and keeps the steps." : ""));
              return false;
            }
          );
        });
    return ed.historyWaiting;
  }


  // Where each place of the history goes once this world is saved: an
  // object the file keeps takes its place in it; one the file drops that a
  // step still holds goes past the file's own places, so that an undo
  // brings it back with every link to it; any other is gone (-1). places:
  // the count of places after the save.
  function savedPlaces() {
    const size = Math.max(ed.world.objectCount || 0, ed.world.places || 0);
    const map = new Array(size).fill(-1);
    ed.world.objects.forEach(function (o, i) {
      if (o.origin !== null && o.origin < size) map[o.origin] = i;
    });
    const held = new Array(size).fill(false);
    ed.undo.concat(ed.redo).forEach(function (step) {
      step.objects.forEach(function (e) {
        if (e[0] !== null && e[0] < size) held[e[0]] = true;
      });
    });
    let places = ed.world.objects.length;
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
  // The edits since the last save left out: the level as saved again, as a
  // step of its own, so that an undo brings them back.
  function dropEdits() {
    const state = stateOf();
    const was = gridCopy();
    const places = ed.world.places;
    ed.world = codec.decodeWorld(ed.parts.world);
    ed.world.places = places;
    ed.parts.tags = ed.savedTags.slice();
    ed.undo.push(Object.assign(state, gridBackTo(was)));
    ed.redo = [];
    ed.dirty = false;
    ed.selected = null;
    return keepHistory();
  }

  Object.assign(ed, {
    edit: edit,
    stepBack: stepBack,
    stepForward: stepForward,
    takeKeptHistory: takeKeptHistory,
    savedPlaces: savedPlaces,
    rebased: rebased,
    keepHistory: keepHistory,
    strokeEnded: strokeEnded,
    dropEdits: dropEdits,
  });
})();
