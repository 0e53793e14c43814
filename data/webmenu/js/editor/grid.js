// The level editor's grid: drawn on a canvas with the game's own tile and
// object pictures, the cells in view only, and the keyboard's and the pad's
// cell on it.
"use strict";

(function () {
  const ed = (window.qvxEd = window.qvxEd || {});
  const codec = window.qvxCodec;
  function $(id) {
    return document.getElementById(id);
  }
  // A cell's side in the canvas's pixels.
  const kPx = 20;

  function ink(name) {
    return getComputedStyle(document.documentElement).getPropertyValue(name).trim() || "#000";
  }
  // One atlas picture with its centre at (x, y) in the canvas's pixels.
  function stamp(c, place, x, y) {
    const k = kPx / ed.atlas.cell;
    const w = place[2] * k;
    const h = place[3] * k;
    c.drawImage(ed.atlasImage, place[0], place[1], place[2], place[3], x + place[4] * k - w / 2, y + place[5] * k - h / 2, w, h);
  }
  function objectPlace(o) {
    if (o.kind === 20 && o.type >= 0 && o.type < ed.atlas.pickups.length) return ed.atlas.pickups[o.type];
    return ed.atlas.kinds[String(o.kind)] || null;
  }
  // The canvas holds only the cells in view (a canvas of the largest
  // grid, 20480 pixels a side, would show nothing): it lies over them in a
  // box of the whole grid's size, which the view scrolls.
  let drawn = null;
  // The cells in view: from the one at the view's top left corner on.
  function inView() {
    const g = ed.world.grid;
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
    const g = ed.world.grid;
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
    if (ed.world && !sameCells(inView(), drawn)) draw();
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
    const pictures = ed.atlas && ed.atlasImage && ed.atlasImage.complete && ed.atlasImage.naturalWidth > 0;
    if (pictures) {
      // The backdrop behind the grid, at the editor's scale.
      const b = ed.atlas.backdrop;
      const k = kPx / ed.atlas.cell;
      const bw = b[2] * k;
      const bh = b[3] * k;
      for (let y = Math.floor((y0 * kPx) / bh) * bh; y < y1 * kPx; y += bh)
        for (let x = Math.floor((x0 * kPx) / bw) * bw; x < x1 * kPx; x += bw) c.drawImage(ed.atlasImage, b[0], b[1], b[2], b[3], x, y, bw, bh);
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
    ed.world.objects.forEach(function (o) {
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
    const chosen = ed.selectedObject();
    if (chosen && ed.selected.x >= x0 && ed.selected.x < x1 && ed.selected.y >= y0 && ed.selected.y < y1) {
      c.strokeStyle = ink("--ink-cyan-light");
      c.setLineDash([3, 2]);
      c.strokeRect(ed.selected.x * kPx + 0.5, ed.selected.y * kPx + 0.5, kPx - 1, kPx - 1);
      c.setLineDash([]);
    }
    const robot = ed.world.robot && ed.world.robot.position;
    const goal = ed.world.goal && ed.world.goal.position;
    if (robot && near(robot)) {
      if (pictures) stamp(c, ed.atlas.robot, robot.x * s, robot.y * s);
      else mark(c, robot, ink("--ink-cyan-light"), "R");
    }
    if (goal && near(goal)) {
      if (pictures) stamp(c, ed.atlas.goal, goal.x * s, goal.y * s);
      else mark(c, goal, ink("--ink-gold-light"), "G");
    }
    if (document.activeElement === canvas) {
      c.strokeStyle = ink("--ink-gold");
      c.lineWidth = 2;
      c.strokeRect(ed.cursor[0] * kPx + 1, ed.cursor[1] * kPx + 1, kPx - 2, kPx - 2);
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
  ed.cursor = [0, 0];
  window.qvxEditorKey = function (name) {
    const g = ed.world.grid;
    const step = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[name];
    if (step) {
      const next = [Math.min(g.width - 1, Math.max(0, ed.cursor[0] + step[0])), Math.min(g.height - 1, Math.max(0, ed.cursor[1] + step[1]))];
      // At the grid's edge the focus moves on instead.
      if (next[0] === ed.cursor[0] && next[1] === ed.cursor[1]) return false;
      moveCursor(next[0], next[1]);
      showCursor();
      return true;
    }
    if (name === "Enter") {
      ed.apply(ed.cursor[0], ed.cursor[1]);
      return true;
    }
    return false;
  };
  // The cells of side size that the straight way from point a to point b
  // passes over, in order, a's first; only its part inside box (left, top,
  // right, bottom, when given) counts. A way through a corner goes from one
  // cell to the diagonal one.
  function cellsAlong(a, b, size, box) {
    const dx = b[0] - a[0];
    const dy = b[1] - a[1];
    let t0 = 0;
    let t1 = 1;
    if (box) {
      const sides = [
        [-dx, a[0] - box[0]],
        [dx, box[2] - a[0]],
        [-dy, a[1] - box[1]],
        [dy, box[3] - a[1]],
      ];
      for (const [p, q] of sides) {
        if (p === 0) {
          if (q < 0) return [];
        } else if (p < 0) t0 = Math.max(t0, q / p);
        else t1 = Math.min(t1, q / p);
      }
      if (t0 > t1) return [];
    }
    const x0 = a[0] + t0 * dx;
    const y0 = a[1] + t0 * dy;
    const x1 = a[0] + t1 * dx;
    const y1 = a[1] + t1 * dy;
    let x = Math.floor(x0 / size);
    let y = Math.floor(y0 / size);
    const endX = Math.floor(x1 / size);
    const endY = Math.floor(y1 / size);
    const stepX = Math.sign(endX - x);
    const stepY = Math.sign(endY - y);
    // How far along the way the next column and row begin.
    let nextX = stepX > 0 ? ((x + 1) * size - x0) / (x1 - x0) : stepX < 0 ? (x * size - x0) / (x1 - x0) : Infinity;
    let nextY = stepY > 0 ? ((y + 1) * size - y0) / (y1 - y0) : stepY < 0 ? (y * size - y0) / (y1 - y0) : Infinity;
    const acrossX = stepX ? size / Math.abs(x1 - x0) : Infinity;
    const acrossY = stepY ? size / Math.abs(y1 - y0) : Infinity;
    const inBox = function (cx, cy) {
      return !box || (cx * size < box[2] && (cx + 1) * size > box[0] && cy * size < box[3] && (cy + 1) * size > box[1]);
    };
    const cells = [];
    if (inBox(x, y)) cells.push([x, y]);
    while (x !== endX || y !== endY) {
      const moveX = x !== endX && (y === endY || nextX <= nextY);
      const moveY = y !== endY && (x === endX || nextY <= nextX);
      if (moveX) {
        x += stepX;
        nextX += acrossX;
      }
      if (moveY) {
        y += stepY;
        nextY += acrossY;
      }
      if (inBox(x, y)) cells.push([x, y]);
    }
    return cells;
  }
  // The keyboard's cell goes to a cell: by an arrow, or by a click there.
  function moveCursor(x, y) {
    const was = ed.cursor;
    ed.cursor = [x, y];
    draw([was, ed.cursor]);
  }
  // The view follows the cursor through a grid larger than it.
  function showCursor() {
    const view = $("ed-view");
    const left = ed.cursor[0] * kPx;
    const top = ed.cursor[1] * kPx;
    if (left < view.scrollLeft) view.scrollLeft = left;
    else if (left + kPx > view.scrollLeft + view.clientWidth) view.scrollLeft = left + kPx - view.clientWidth;
    if (top < view.scrollTop) view.scrollTop = top;
    else if (top + kPx > view.scrollTop + view.clientHeight) view.scrollTop = top + kPx - view.clientHeight;
    follow();
  }
  // The keyboard's cell, for the checks.
  window.qvxEditorCursor = function () {
    return ed.cursor.slice();
  };
  // Where the keyboard's cell shows in the window: an arrow that leaves the
  // grid where no control lies that way goes to the control nearest it.
  function cursorRect() {
    const r = $("ed-grid").getBoundingClientRect();
    const left = r.left + ed.cursor[0] * kPx;
    const top = r.top + ed.cursor[1] * kPx;
    return { left: left, top: top, right: left + kPx, bottom: top + kPx };
  }
  // A cell as the game draws it: its paint, else its tile code's picture;
  // a keyed cell gets a frame and its key.
  function drawCell(c, pictures, x, y) {
    const g = ed.world.grid;
    const i = y * g.width + x;
    const tile = g.tiles[i];
    const paint = g.paint[i];
    const cx = x * kPx + kPx / 2;
    const cy = y * kPx + kPx / 2;
    if (pictures) {
      if (paint) {
        if (paint - 1 < ed.atlas.paint.length) stamp(c, ed.atlas.paint[paint - 1], cx, cy);
      } else if (tile && tile < ed.atlas.tiles.length) stamp(c, ed.atlas.tiles[tile], cx, cy);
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

  Object.assign(ed, {
    draw: draw,
    showCursor: showCursor,
    kPx: kPx,
    cursorRect: cursorRect,
    follow: follow,
    moveCursor: moveCursor,
    cellsAlong: cellsAlong,
  });
})();
