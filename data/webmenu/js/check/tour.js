// The tour that photographs every screen ("tour"), as a player would see
// them, and ends the game with its last "log" line.
"use strict";

(function (kit) {
  const { $, start, menu, events, log, sleep, nextFrame, click, kSamplePaused, kSampleWon } = kit;

  // The focus shows on every picture: the screen's first choice takes it
  // unless something there has it already.
  async function shot(name) {
    if (start.tourScreen && start.tourScreen !== name) return;
    const screen = menu.current() !== "playing" && $(menu.current());
    if (screen && !screen.contains(document.activeElement)) {
      const buttons = menu.controls().filter(function (c) {
        return c.tagName === "BUTTON";
      });
      const first = buttons.find(function (b) { return b.classList.contains("primary"); }) || buttons[0];
      if (first) first.focus();
    }
    await settled();
    await qvxCall("tour.shot", { name: name });
  }
  // Waits until the screen is drawn as it stays: the fonts and the shown
  // pictures loaded, the transitions and animations that end ended (at most
  // two seconds for these), and two frames painted since.
  async function settled() {
    const end = Date.now() + 2000;
    const pending = function () {
      const images = Array.from(document.images).filter(function (img) {
        return img.offsetParent !== null && !img.complete;
      });
      const moving = document.getAnimations().filter(function (a) {
        return a.playState === "running" && a.effect && a.effect.getComputedTiming().iterations !== Infinity;
      });
      return images.length + moving.length;
    };
    await document.fonts.ready;
    while (pending() && Date.now() < end) await sleep(20);
    await nextFrame();
  }
  async function tour() {
    // What the tour makes (its level, the resume save of its play, any
    // file that came since it took stock) goes at its end; a folder it
    // could not tidy is told in the log.
    const found = await kit.found().catch(function (error) {
      log("tour took no stock: " + error.message);
      return null;
    });
    menu.toTitle();
    await sleep(800);
    await shot("title");
    menu.key("Escape");
    await shot("quit");
    menu.key("Escape");
    // The levels as a player who has played a while sees them: won marks
    // and best times (in this page only), the focus down the list.
    const files = window.qvxLevelFiles || [];
    const sample = {};
    [[0, 2140], [1, 5310], [2, 3975], [4, 8020], [5, 2890]].forEach(function (w) {
      if (files[w[0]]) sample[files[w[0]]] = { won: true, best: w[1] };
    });
    await window.qvxSampleWins(sample);
    const rows = document.querySelectorAll("#levels button");
    if (rows.length) rows[Math.min(4, rows.length - 1)].focus();
    await shot("levels");
    await window.qvxSampleWins(null);
    window.qvxEvent(kSamplePaused);
    await shot("pause");
    // As after a level the page can start again: both choices show.
    menu.started("Levels", function () {});
    window.qvxEvent(kSampleWon);
    await shot("win");
    click("go-settings");
    await sleep(300);
    await shot("settings");
    click("go-account");
    await shot("account");
    click("go-community");
    for (let i = 0; i < 200 && !(window.qvxCommunityShown && window.qvxCommunityShown.length); i += 1) await sleep(50);
    await shot("community");
    if (window.qvxCommunityShown && window.qvxCommunityShown.length) {
      await window.qvxOpenCommunity(window.qvxCommunityShown[0]).catch(function () {});
      await shot("community-level");
    }
    await qvxCall("mine.create", { name: "Tour Level" }).catch(function () {});
    await qvxCall("mine.upgrade", { name: "Tour Level" }).catch(function () {});
    await window.qvxShowMine();
    await shot("my-levels");
    await window.qvxOpenMine("Tour Level").catch(function () {});
    await shot("my-level");
    await window.qvxEditor.open("Tour Level").catch(function () {});
    if (menu.current() === "editor") {
      // A few pieces of every sort, so the picture shows the editor's looks.
      const place = function (tool, x, y) {
        window.qvxEditorApply(tool, x, y);
      };
      $("ed-paint").value = 95;
      for (let x = 6; x < 10; x += 1) place("paint", x, 7);
      [[21, 5, 9], [23, 8, 6], [38, 12, 9], [38, 13, 9], [39, 15, 9], [40, 17, 9], [46, 10, 9], [35, 14, 4], [30, 18, 3], [41, 9, 3]].forEach(function (o) {
        $("ed-kind").value = String(o[0]);
        place("object", o[1], o[2]);
      });
      $("ed-kind").value = "20";
      $("ed-kind").dispatchEvent(new Event("change"));
      const type = $("ed-f-1");
      if (type) {
        type.value = "4";
        type.dispatchEvent(new Event("change"));
      }
      place("pickup", 7, 6);
      $("ed-key").value = 3;
      place("key", 14, 4);
      $("ed-kind").value = "20";
      await shot("editor");
      // The object tool with its kind chosen, the cursor on the grid.
      const objectTool = Array.from(document.querySelectorAll("#ed-tools button")).find(function (b) {
        return b.textContent === "Object";
      });
      if (objectTool) objectTool.click();
      $("ed-kind").value = "30";
      $("ed-kind").dispatchEvent(new Event("change"));
      const needed = $("ed-f-1");
      if (needed) {
        needed.value = "2";
        needed.dispatchEvent(new Event("change"));
      }
      $("ed-okey").value = 4;
      // The form of the kind's fields in view, its first field focused.
      $("ed-kind").scrollIntoView({ block: "start" });
      if (needed) needed.focus();
      else $("ed-kind").focus();
      await shot("editor-objects");
      // The kinds' drop-down open, in the pages' look.
      $("ed-kind-drop").click();
      await shot("editor-drop");
      window.qvxDrop.close(true);
      // The tiles to choose from, by their pictures.
      $("ed-tile").value = 40;
      window.qvxEditorPalette($("ed-tile-pick"));
      await shot("editor-pictures");
      window.qvxEditorPalette($("ed-tile-pick"));
      click("ed-more");
      await shot("editor-extra");
      // Closed with its edits unsaved: the question.
      click("ed-back");
      await shot("editor-leave");
      click("el-stay");
      await qvxCall("editor.open", { name: "" });
    }
    menu.toTitle();
    window.qvxShowOpened({ file: "/home/pia/Downloads/Garden Run.quorlet", name: "Garden Run", existing: "Garden Run", check: 0 });
    await shot("opened");
    menu.toTitle();
    // A level played and paused: the report shows its frame.
    const before = events.length;
    await qvxCall("play", { kind: "builtin", index: 0, resume: false });
    for (let i = 0; i < 200 && !events.slice(before).some(function (e) { return e.ev === "playing"; }); i += 1) await sleep(50);
    await sleep(1500);
    await qvxCall("pause");
    for (let i = 0; i < 200 && !(await qvxCall("issue.level")); i += 1) await sleep(50);
    await qvxCall("quit");
    menu.toTitle();
    click("go-issue");
    for (let i = 0; i < 60 && !$("issue").getAttribute("data-ready"); i += 1) await sleep(50);
    await sleep(300);
    await shot("issue");
    menu.toTitle();
    window.qvxToast("Welcome back! 2 runs were sent.");
    await shot("toast");
    if (found)
      await kit.tidy(found).catch(function (error) {
        log("tour not tidied: " + error.message);
      });
    log("TOUR DONE");
  }

  kit.tour = tour;
})(window.qvxCheck);
