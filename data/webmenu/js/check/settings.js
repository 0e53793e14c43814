// The settings page, and the pages' drop-downs.
"use strict";

(function (kit) {
  const { $, menu, sleep, expect, until, click, shown } = kit;

  Object.assign(kit.suites, {
    async settings() {
      const before = await qvxCall("settings.get");
      click("go-settings");
      await until(function () {
        return shown("settings") && $("set-tags").children.length === 14;
      }, "the settings page");
      $("set-tags").querySelector('[data-tag="hard"]').click();
      await until(function () {
        return true;
      }, "");
      const slider = $("set-music");
      slider.value = "0.25";
      slider.dispatchEvent(new Event("input"));
      await sleep(200);
      const after = await qvxCall("settings.get");
      expect(after.tagFilter.split(",").includes("hard") !== before.tagFilter.split(",").includes("hard"), "a tag toggled");
      expect(Math.abs(after.music - 0.25) < 0.001, "the music volume set");
      // The game's own settings screens ("Keys and pad") change the volume,
      // then hand the page back with the settings as they are now.
      await qvxCall("settings.set", { music: "0.75" });
      window.qvxEvent({ ev: "settings", settings: await qvxCall("settings.get") });
      expect(Number(slider.value) === 0.75 && $("set-music-value").textContent === "75%", "the music volume changed by the game's settings screens shown, not " + $("set-music-value").textContent);
      expect($("set-tags").querySelector('[data-tag="hard"]').getAttribute("aria-pressed") === String(after.tagFilter.split(",").includes("hard")), "the tags kept");
      await qvxCall("settings.set", { tagFilter: before.tagFilter, music: String(before.music) });
      click("set-back");
    },

    // The drop-downs are the pages' own: a button in the pixel font that
    // opens a list drawn in the page, picked by mouse, keys and pad.
    async dropdown() {
      let info = await qvxCall("mine.create", { name: "Drop Check" });
      if (String(info.physics) === "1") info = await qvxCall("mine.upgrade", { name: "Drop Check" });
      await window.qvxEditor.open("Drop Check");
      expect(menu.current() === "editor", "the editor shows");
      const select = $("ed-kind");
      const button = $("ed-kind-drop");
      expect(button && select.hidden && button.offsetParent !== null, "the object kinds show as a drop-down of the page");
      expect(getComputedStyle(button).fontFamily.includes("QVX Pixel"), "the drop-down in the pixel font");
      expect(select.options.length > 3, "kinds to choose from");
      const textOf = function (i) {
        return select.options[i].textContent;
      };
      let changes = 0;
      select.addEventListener("change", function () {
        changes += 1;
      });
      const press = function (element, type) {
        element.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true }));
      };
      const keyOn = function (name) {
        document.activeElement.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true }));
      };
      // A value set by code shows on the button.
      select.selectedIndex = 0;
      expect(button.textContent === textOf(0) && changes === 0, "the button shows the value set");
      // The mouse: a click opens the list under or over the button, a press
      // on a choice picks it and closes the list.
      button.click();
      const list = $("ed-kind-list");
      expect(list && list.children.length === select.options.length, "the list holds every choice");
      expect(getComputedStyle(list).fontFamily.includes("QVX Pixel") && list.parentElement === document.body, "the list drawn in the page");
      const at = button.getBoundingClientRect();
      const spot = list.getBoundingClientRect();
      expect(spot.top >= at.bottom - 1 || spot.bottom <= at.top + 1, "the list beside the button, not over it");
      expect(list.children[0].classList.contains("active") && button.getAttribute("aria-expanded") === "true", "the current choice marked");
      press(list.children[2], "mousedown");
      expect(!$("ed-kind-list") && select.selectedIndex === 2 && changes === 1, "a press on a choice picks it");
      expect(button.textContent === textOf(2) && document.activeElement === button, "the button shows it and keeps the focus");
      // A press outside closes the list and picks nothing.
      button.click();
      press(document.body, "mousedown");
      expect(!$("ed-kind-list") && select.selectedIndex === 2 && changes === 1, "a press outside closes the list");
      // The keyboard: Enter opens, the arrows move, Enter picks; Escape
      // closes the list and stays on the page.
      keyOn("Enter");
      expect($("ed-kind-list"), "Enter opens the list");
      keyOn("ArrowDown");
      keyOn("ArrowDown");
      keyOn("ArrowUp");
      keyOn("Enter");
      expect(!$("ed-kind-list") && select.selectedIndex === 3 && changes === 2, "the arrows and Enter pick");
      keyOn("Enter");
      keyOn("End");
      keyOn("Escape");
      expect(!$("ed-kind-list") && select.selectedIndex === 3 && changes === 2, "Escape closes without a choice");
      expect(menu.current() === "editor" && document.activeElement === button, "Escape leaves the page alone");
      keyOn("Enter");
      keyOn("Home");
      keyOn(" ");
      expect(!$("ed-kind-list") && select.selectedIndex === 0 && changes === 3, "Home and Space pick the first");
      // The pad and the keys closed: left and right step through the choices.
      menu.key("ArrowRight");
      expect(select.selectedIndex === 1 && changes === 4 && button.textContent === textOf(1), "right steps to the next");
      menu.key("ArrowLeft");
      menu.key("ArrowLeft");
      expect(select.selectedIndex === select.options.length - 1 && changes === 6, "left wraps to the last");
      menu.key("Enter");
      menu.key("ArrowUp");
      menu.key("Enter");
      expect(!$("ed-kind-list") && select.selectedIndex === select.options.length - 2 && changes === 7, "the pad picks in the list");
      // The choice reaches the editor: a placed object is of the kind picked.
      const wanted = Array.from(select.options).findIndex(function (o) {
        return o.value === "37";
      });
      expect(wanted >= 0, "kind 37 offered");
      button.click();
      press($("ed-kind-list").children[wanted], "mousedown");
      const before = window.qvxEditor.world().objects.length;
      window.qvxEditorApply("object", 3, 2);
      const objects = window.qvxEditor.world().objects;
      expect(objects.length === before + 1 && objects[objects.length - 1].kind === 37, "an object placed is of the kind picked");
      await qvxCall("editor.open", { name: "" });
    },
  });
})(window.qvxCheck);
