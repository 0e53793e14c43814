// The level editor's form of an object's kind fields: the selected object,
// or the new objects of the chosen kind.
"use strict";

(function () {
  const ed = (window.qvxEd = window.qvxEd || {});
  const codec = window.qvxCodec;
  function $(id) {
    return document.getElementById(id);
  }

  // The values new objects of each kind get, by kind field: the class's
  // starting values as the game writes them (js/kinds.js, made by the
  // build), else what an empty kind message reads as.
  const templates = {};
  // The selected object: its place in the list and its cell.
  ed.selected = null;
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
    return ed.selected !== null ? ed.world.objects[ed.selected.index] : null;
  }
  function objectsIn(x, y) {
    const found = [];
    ed.world.objects.forEach(function (o, i) {
      const at = codec.cellOf(o.position);
      if (at.x === x && at.y === y) found.push(i);
    });
    return found;
  }
  // Selects the object in a cell; again in the same cell, the next one
  // standing there.
  function select(x, y) {
    const was = ed.selected;
    const here = objectsIn(x, y);
    if (!here.length) ed.selected = null;
    else {
      const after = was && was.x === x && was.y === y ? here.indexOf(was.index) + 1 : 0;
      ed.selected = { index: here[after % here.length], x: x, y: y };
    }
    ed.draw(was ? [[was.x, was.y], [x, y]] : [[x, y]]);
    fillForm();
  }
  // After an edit, undo or redo: the selection stays on an object in its
  // cell, else it goes.
  function reselect() {
    if (ed.selected === null) return;
    const here = objectsIn(ed.selected.x, ed.selected.y);
    if (!here.length) {
      // The frame goes with the selection.
      const was = ed.selected;
      ed.selected = null;
      ed.draw([[was.x, was.y]]);
    } else if (!here.includes(ed.selected.index)) ed.selected.index = here[here.length - 1];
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
    const index = ed.selected.index;
    ed.edit(function () {
      ed.world.objects[index] = codec.objectOf(bytes, o.origin);
    }, [[ed.selected.x, ed.selected.y]]);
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
          ed.note("");
          commit(v);
          shown = display(v);
          input.value = shown;
        } catch (error) {
          ed.note(error.message);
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
        ed.world.objects.forEach(function (o) {
          // Only a drip read from the file has a place the drop can name.
          if (o.kind !== 24 || o.origin === null) return;
          const at = codec.cellOf(o.position);
          choices.push([o.origin + 1, "drip at " + at.x + ", " + at.y]);
        });
      if (!choices.some(function (c) { return c[0] === value; })) choices.push([value, "place " + value]);
      const unsaved = type === "owner" && ed.world.objects.some(function (o) { return o.kind === 24 && o.origin === null; });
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
      const swatch = ed.swatchFor("pickup", id, id + "-pick");
      input.addEventListener("change", function () {
        ed.showSwatch(swatch);
      });
      row.classList.add("picked");
      row.append(swatch, input);
      setTimeout(function () {
        ed.showSwatch(swatch);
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
    if (!form || !ed.world) return;
    ed.closePalette(false);
    form.textContent = "";
    const o = selectedObject();
    const own = o ? o.kind : Number($("ed-kind").value);
    const values = o ? codec.kindValues(o) : template(own);
    // A new acid burner set waiting shows the waiting kind's fields.
    const kind = !o && own === 34 && values.waiting ? 45 : own;
    const head = document.createElement("p");
    head.className = "facts";
    head.id = "ed-form-head";
    head.textContent = o ? "Selected: " + codec.kKinds[kind].name + " in " + ed.selected.x + ", " + ed.selected.y : "New " + codec.kKinds[kind].name.toLowerCase();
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
    return ed.selected ? { index: ed.selected.index, x: ed.selected.x, y: ed.selected.y } : null;
  };

  Object.assign(ed, {
    reselect: reselect,
    selectedObject: selectedObject,
    select: select,
    template: template,
    fillForm: fillForm,
  });
})();
