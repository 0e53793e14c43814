// The level editor's pictures: tiles, paint and pickups chosen from their
// pictures, and the atlas they come from.
"use strict";

(function () {
  const ed = (window.qvxEd = window.qvxEd || {});
  function $(id) {
    return document.getElementById(id);
  }

  // The pictures: img/editor/atlas.png and its index, made by the build
  // from the game's sheet sources.
  ed.atlas = null;
  ed.atlasImage = null;

  // which: "tile" (codes, 0 empty), "paint" (indexes, 0 none), "pickup"
  // (types).
  function pictureOf(which, value) {
    if (!ed.atlas) return null;
    if (which === "tile") return value > 0 && value < ed.atlas.tiles.length ? ed.atlas.tiles[value] : null;
    if (which === "paint") return value > 0 && value <= ed.atlas.paint.length ? ed.atlas.paint[value - 1] : null;
    return value >= 0 && value < ed.atlas.pickups.length ? ed.atlas.pickups[value] : null;
  }
  function choicesOf(which) {
    const count = which === "tile" ? ed.atlas.tiles.length : which === "paint" ? ed.atlas.paint.length + 1 : ed.atlas.pickups.length;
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
    if (place && ed.atlasImage) {
      const c = canvas.getContext("2d");
      const k = Math.min(size / ed.atlas.cell, size / place[2], size / place[3]);
      const w = place[2] * k;
      const h = place[3] * k;
      c.imageSmoothingEnabled = false;
      c.drawImage(ed.atlasImage, place[0], place[1], place[2], place[3], (size - w) / 2, (size - h) / 2, w, h);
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
    if (!ed.atlas) return;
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
          ed.atlas = index;
          ed.atlasImage = image;
          showSwatches();
          if (ed.world) ed.draw();
        });
        image.src = "img/editor/atlas.png";
      })
      .catch(function () {});
  }
  // Draws the whole grid again.
  window.qvxEditorRedraw = function () {
    ed.draw();
  };
  // The atlas's index once its picture has loaded, else null.
  window.qvxEditorPictures = function () {
    return ed.atlas && ed.atlasImage ? ed.atlas : null;
  };

  Object.assign(ed, {
    showSwatches: showSwatches,
    swatchFor: swatchFor,
    showSwatch: showSwatch,
    closePalette: closePalette,
    loadPictures: loadPictures,
  });
})();
