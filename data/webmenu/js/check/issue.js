// The issue report.
"use strict";

(function (kit) {
  const { $, start, menu, events, log, sleep, expect, until, eventAfter, click, shown, state, nameOf, framed } = kit;

  Object.assign(kit.suites, {
    async issue() {
      click("go-issue");
      expect(framed(), "the report page opens with its first control framed: " + nameOf(document.activeElement));
      await until(function () {
        return shown("issue") && $("is-info").textContent && $("is-log").textContent && $("issue").getAttribute("data-ready");
      }, "the report's parts", 30);
      // No level played yet: no level's frame, no empty box for one.
      expect($("is-figure").hidden && $("is-level").offsetParent === null, "no level box without a level");
      expect(framed(), "the focus stays framed: " + nameOf(document.activeElement));
      $("is-text").value = "check report";
      click("is-send");
      await until(function () {
        return $("is-note").textContent.startsWith("Thank you");
      }, "the report sent");
      expect(!JSON.stringify(window.qvxIssueReport()).includes(start.checkPassword || "fixture-secret"), "no password in the report");
      click("is-back");
    },

    // The report attaches the game's last frame (the level shot of the
    // pause), not the page, and shows the log's last lines whole, the last
    // one in view.
    async report() {
      let mark = events.length;
      await qvxCall("play", { kind: "builtin", index: 0, resume: false });
      await eventAfter("playing", mark);
      await state(2);
      mark = events.length;
      await qvxCall("pause");
      await eventAfter("paused", mark);
      let shot = null;
      for (let i = 0; i < 400 && !shot; i += 1) {
        shot = await qvxCall("issue.level");
        if (!shot) await sleep(50);
      }
      expect(shot && shot.height === 320, "the pause's level shot");
      await qvxCall("quit");
      await state(0);
      // More log than the excerpt holds, in lines of words.
      for (let i = 0; i < 24; i += 1) log("report line " + i + ": the robot walks right and finds the jump app by the ledge");
      menu.toTitle();
      click("go-issue");
      // Copy framed at once, before the level's frame and the log came and
      // moved it: Copy keeps the frame all the same.
      $("is-copy").focus();
      const report = await until(function () {
        const got = window.qvxIssueReport();
        return shown("issue") && $("is-log").textContent && got && got.screen && got;
      }, "the report's picture and log", 30);
      await until(function () {
        return $("issue").getAttribute("data-ready");
      }, "the report page ready");
      expect(document.activeElement === $("is-copy"), "Copy framed: " + nameOf(document.activeElement));
      menu.key("Enter");
      await sleep(100);
      expect(document.activeElement === $("is-copy") && framed(), "Copy keeps the frame: " + nameOf(document.activeElement));
      const bitmap = await createImageBitmap(new Blob([window.qvxUnbase64(report.screen)], { type: "image/png" }));
      expect(bitmap.width === shot.width && bitmap.height === shot.height, "the picture is the game's frame, not the page: " + bitmap.width + "x" + bitmap.height);
      const canvas = document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      const got = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const want = window.qvxUnbase64(shot.pixels);
      let differ = 0;
      for (let i = 0; i < want.length; i += 1) if (Math.abs(got[i] - want[i]) > 1) differ += 1;
      expect(differ === 0, differ + " bytes of the picture differ from the game's frame");
      // The excerpt: the log's last lines, each whole.
      const body = report.log.replace(/\n+$/, "");
      const excerpt = $("is-log").textContent;
      expect(body.length > 1200, "a log longer than its excerpt");
      expect(body.endsWith(excerpt) && body[body.length - excerpt.length - 1] === "\n", "the excerpt starts at a line: " + JSON.stringify(excerpt.slice(0, 60)));
      const pre = $("is-log");
      expect(pre.scrollTop + pre.clientHeight >= pre.scrollHeight - 2, "the log's last line in view");
      [
        ["", ""],
        ["one\n", "one"],
        ["aaaa\nbbbb\ncccc\n", "bbbb\ncccc"],
        ["aaaa\nbbbb\ncccc\n\n", "bbbb\ncccc"],
        ["aaaa\nbbbbbbbbbbbbbbbb\n", "bbbbbbbbbbbbbbbb"],
      ].forEach(function (c) {
        expect(window.qvxLogExcerpt(c[0], 10) === c[1], "excerpt of " + JSON.stringify(c[0]) + ": " + JSON.stringify(window.qvxLogExcerpt(c[0], 10)));
      });
      $("is-text").value = "frame report";
      click("is-send");
      await until(function () {
        return $("is-note").textContent.startsWith("Thank you");
      }, "the report sent");
      click("is-back");
    },
  });
})(window.qvxCheck);
