// The level maker's ways in the editor.
"use strict";

(function (kit) {
  const { $, menu, sleep, nextFrame, expect, until, click, shown, inWindow, type, nameOf, framed } = kit;

  Object.assign(kit.suites, {
    // The level maker's ways: the frame stays on a control that can act,
    // the songs, scripts and tags follow an undo, closing with unsaved
    // edits asks, a new level comes with a name, and notices and lists
    // keep within the window and off the controls.
    async makerWays() {
      const codec = window.qvxCodec;
      const hashOf = function () {
        return codec.contentHash(codec.encodeWorld(window.qvxEditor.world()));
      };
      const tick = function () {
        return sleep(50);
      };
      const overlaps = function (a, b) {
        return Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0;
      };
      // A new level comes with a name the player may keep, by the mouse alone.
      await window.qvxShowMine();
      click("mine-new");
      await until(function () {
        return shown("ask-text");
      }, "the new level's question");
      const offered = $("at-input").value;
      expect(offered.trim() !== "", "a name is offered");
      // Selected, so that typing replaces it, and shown selected: the page
      // as drawn has the selection's gold behind the name (the field is
      // night blue, its text white, its frame outside it).
      const field = $("at-input");
      // (The page engine may move the caret a while after the focus; the
      // page selects the name again.)
      await until(function () {
        return document.activeElement === field && field.selectionStart === 0 && field.selectionEnd === offered.length;
      }, "the offered name is selected", 5);
      // The page as drawn, cut to a rectangle of the window.
      const pageShot = async function (r) {
        const png = await qvxCall("issue.screen");
        expect(typeof png === "string" && png.length > 0, "the page's picture");
        const picture = await createImageBitmap(new Blob([window.qvxUnbase64(png)], { type: "image/png" }));
        const drawn = document.createElement("canvas");
        drawn.width = picture.width;
        drawn.height = picture.height;
        drawn.getContext("2d").drawImage(picture, 0, 0);
        const scale = picture.width / window.innerWidth;
        return drawn.getContext("2d").getImageData(Math.round(r.left * scale), Math.round(r.top * scale), Math.round((r.right - r.left) * scale), Math.round((r.bottom - r.top) * scale)).data;
      };
      const inner = field.getBoundingClientRect();
      const edge = field.clientLeft;
      const goldInField = async function () {
        const pixels = await pageShot({ left: inner.left + edge, top: inner.top + edge, right: inner.right - edge, bottom: inner.bottom - edge });
        let gold = 0;
        for (let i = 0; i < pixels.length; i += 4) if (pixels[i] - pixels[i + 2] > 60 && pixels[i + 1] - pixels[i + 2] > 40) gold += 1;
        return { gold: gold, count: pixels.length / 4 };
      };
      // The view's picture may be a frame or more behind the page: taken
      // again until it shows the question, for a few seconds at most.
      let seen = await goldInField();
      const end = Date.now() + 10000;
      while (!(seen.gold > seen.count / 10) && Date.now() < end) {
        await sleep(100);
        seen = await goldInField();
      }
      expect(seen.gold > seen.count / 10, "the offered name shows selected: " + seen.gold + " of " + seen.count + " pixels in the selection's gold (the frame on " + nameOf(document.activeElement) + ", " + field.selectionStart + " to " + field.selectionEnd + ")");
      // The page's own texts selected whole (Ctrl+A over a button) look as
      // they did.
      $("at-ok").focus();
      const heading = $("at-title").getBoundingClientRect();
      const plain = await pageShot(heading);
      document.getSelection().selectAllChildren(document.body);
      const all = await pageShot(heading);
      document.getSelection().removeAllRanges();
      expect(plain.every(function (v, i) { return v === all[i]; }), "the heading selected looks as before");
      field.focus();
      field.select();
      click("at-ok");
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent === offered;
      }, "the level made under the offered name");
      click("ml-back");
      await until(function () {
        return shown("mine");
      }, "my levels");
      click("mine-new");
      await until(function () {
        return shown("ask-text");
      }, "the question again");
      expect($("at-input").value !== offered && $("at-input").value.trim() !== "", "another free name is offered: " + $("at-input").value);
      // The name refusal and acceptance read alike.
      type("at-input", offered);
      click("at-ok");
      await until(function () {
        return $("at-note").textContent;
      }, "the refusal");
      const refusal = $("at-note").textContent;
      expect(refusal !== refusal.toUpperCase() && refusal.includes(offered), "the refusal in a sentence, the name as typed: " + refusal);
      type("at-input", offered + " two");
      await until(function () {
        return $("at-note").textContent === "This name can be used.";
      }, "the acceptance");
      click("at-cancel");
      const name = offered;
      await window.qvxOpenMine(name);
      await window.qvxEditor.open(name);
      // The Object list lies inside the window, its names whole.
      click("ed-kind-drop");
      const list = await until(function () {
        return $("ed-kind-list");
      }, "the object list");
      const box = list.getBoundingClientRect();
      expect(inWindow(box) && list.scrollWidth <= list.clientWidth, "the object list inside the window: " + box.left + ".." + box.right + " of " + window.innerWidth + ", " + list.scrollWidth + " of " + list.clientWidth);
      window.qvxDrop.close(true);
      // The last Undo and the last Redo leave the frame on the other.
      const fresh = hashOf();
      window.qvxEditorApply("tile", 2, 2);
      const edited = hashOf();
      $("ed-undo").focus();
      menu.key("Enter");
      await tick();
      expect(hashOf() === fresh && document.activeElement === $("ed-redo") && framed(), "after the last undo the frame is on Redo: " + nameOf(document.activeElement));
      menu.key("Enter");
      await tick();
      expect(hashOf() === edited && document.activeElement === $("ed-undo") && framed(), "after the last redo the frame is on Undo: " + nameOf(document.activeElement));
      // Undone back to the file, the level is not told unsaved: before any
      // save, and after one.
      const notSaved = function () {
        return $("ed-facts").textContent.includes("(not saved)");
      };
      expect(notSaved(), "an edit is not saved: " + $("ed-facts").textContent);
      window.qvxEditorEdits.undo();
      expect(!notSaved(), "undone to the file: " + $("ed-facts").textContent);
      window.qvxEditorEdits.redo();
      expect(notSaved(), "redone: " + $("ed-facts").textContent);
      click("ed-save");
      await until(function () {
        return $("ed-note").textContent === "Saved.";
      }, "saved");
      expect(!notSaved(), "saved: " + $("ed-facts").textContent);
      window.qvxEditorApply("tile", 5, 2);
      expect(notSaved(), "an edit after the save: " + $("ed-facts").textContent);
      window.qvxEditorEdits.undo();
      expect(!notSaved(), "undone to the saved file: " + $("ed-facts").textContent);
      window.qvxEditorEdits.undo();
      expect(notSaved() && hashOf() === fresh, "undone past the save: " + $("ed-facts").textContent);
      window.qvxEditorEdits.redo();
      expect(!notSaved() && hashOf() === edited, "redone to the saved file: " + $("ed-facts").textContent);
      // Songs, scripts and tags: a tag toggled keeps the frame; an undo
      // shows the panel as the level is.
      click("ed-more");
      expect(inWindow($("ed-back").getBoundingClientRect()), "Close whole in the window beside the songs, scripts and tags");
      const tagButton = function (tag) {
        return Array.from($("ed-tags").children).find(function (b) {
          return b.textContent === tag;
        });
      };
      tagButton("hard").focus();
      menu.key("Enter");
      await tick();
      expect(document.activeElement === tagButton("hard") && tagButton("hard").getAttribute("aria-pressed") === "true" && framed(), "the toggled tag keeps the frame: " + nameOf(document.activeElement));
      $("ed-song1").value = "#6n31s0k0";
      $("ed-song1").dispatchEvent(new Event("change"));
      window.qvxEditorEdits.undo();
      expect($("ed-song1").value === "", "an undone song goes from the panel: " + $("ed-song1").value);
      window.qvxEditorEdits.undo();
      expect(tagButton("hard").getAttribute("aria-pressed") === "false", "an undone tag shows off");
      window.qvxEditorEdits.redo();
      expect(tagButton("hard").getAttribute("aria-pressed") === "true", "a redone tag shows on");
      click("ed-more");
      // A notice covers no control. It is held shown while looked at.
      window.qvxHoldToasts(true);
      try {
        window.qvxToast("Test won: the level can be published.");
        const toast = await until(function () {
          return document.querySelector(".toast");
        }, "the notice");
        // What moved the screen meanwhile (the frame leaving the closed panel
        // scrolls the column) has had its frame, in which the toast finds its
        // place again.
        await tick();
        await nextFrame();
        expect(toast.isConnected, "the notice still shows");
        const covered = menu.controls().concat(Array.from($("editor").querySelectorAll("button:disabled"))).filter(function (c) {
          const seen = menu.seenRect(c);
          return seen && overlaps(seen, toast.getBoundingClientRect());
        });
        const where = function (r) {
          return [r.left, r.top, r.right, r.bottom].map(Math.round).join(",");
        };
        expect(!covered.length, "the notice covers " + covered.map(function (c) {
          return nameOf(c) + " at " + where(menu.seenRect(c));
        }).join(", ") + " (the notice \"" + toast.textContent + "\" at " + where(toast.getBoundingClientRect()) + ", " + document.querySelectorAll(".toast").length + " shown, window " + window.innerWidth + "x" + window.innerHeight + ")");
      } finally {
        window.qvxHoldToasts(false);
      }
      await until(function () {
        return window.qvxToastsWaiting() === 0;
      }, "the notice goes");
      // Closing with unsaved edits asks: Escape stays, Save saves.
      window.qvxEditorApply("tile", 3, 2);
      const unsaved = hashOf();
      $("ed-back").focus();
      menu.key("Escape");
      await tick();
      expect(!shown("editor") && !shown("mine-level"), "Escape with unsaved edits asks: " + menu.current());
      const asking = menu.current();
      expect(framed() && $(asking).contains(document.activeElement), "the question has the frame");
      menu.key("Escape");
      await tick();
      expect(shown("editor") && hashOf() === unsaved && document.activeElement === $("ed-back"), "Escape again stays, on Close: " + nameOf(document.activeElement));
      const fileHash = async function () {
        const file = await codec.readLevelFile(window.qvxUnbase64((await qvxCall("mine.read", { name: name })).file));
        return codec.contentHash(codec.decodeWorld(file.world).original);
      };
      const buttonOf = function (word) {
        return Array.from($(asking).querySelectorAll("button")).find(function (b) {
          return b.textContent.trim() === word;
        });
      };
      click("ed-back");
      await tick();
      expect(menu.current() === asking && buttonOf("Save") && buttonOf("Don't save") && buttonOf("Cancel"), "Close asks: save, don't save or cancel");
      buttonOf("Save").click();
      await until(function () {
        return shown("mine-level");
      }, "saved and closed");
      expect((await fileHash()) === unsaved, "the edits saved");
      // Don't save: the level stays as saved, an undo brings the edits back.
      await window.qvxEditor.open(name);
      window.qvxEditorApply("tile", 4, 2);
      const dropped = hashOf();
      click("ed-back");
      await tick();
      buttonOf("Don't save").click();
      await until(function () {
        return shown("mine-level");
      }, "closed without saving");
      expect((await fileHash()) === unsaved, "the file as saved");
      await window.qvxEditor.open(name);
      expect(!window.qvxEditor.dirty() && hashOf() === unsaved, "the editor opens on the saved level");
      expect(window.qvxEditorEdits.undo() && hashOf() === dropped, "an undo brings the edits back");
      // Without unsaved edits Close asks nothing.
      window.qvxEditorEdits.redo();
      click("ed-back");
      await until(function () {
        return shown("mine-level");
      }, "closed at once");
      // Copy on the report page keeps the frame.
      menu.toTitle();
      click("go-issue");
      await until(function () {
        return shown("issue") && $("issue").getAttribute("data-ready");
      }, "the report page");
      $("is-copy").focus();
      menu.key("Enter");
      await tick();
      expect(document.activeElement === $("is-copy") && framed(), "Copy keeps the frame: " + nameOf(document.activeElement));
      click("is-back");
      await qvxCall("mine.trash", { name: name });
    },
  });
})(window.qvxCheck);
