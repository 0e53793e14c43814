// The player's own levels, and their publishing.
"use strict";

(function (kit) {
  const { $, start, menu, expect, until, played, paused, failsWith, click, shown, inWindow, charBox, type, state } = kit;

  // A computed colour's red, green and blue; how far two lie apart (the sum
  // of the three differences).
  function rgbOf(color) {
    return (color.match(/\d+/g) || []).slice(0, 3).map(Number);
  }
  function apart(a, b) {
    return Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
  }

  Object.assign(kit.suites, {
    async mine() {
      // A file past the largest level is told so that its size and the
      // limit read apart: in bytes where they round alike.
      [
        [16777217, "This level's file is 16,777,217 bytes, larger than a level can be (16,777,216 bytes): it is not read, so it can't be played or edited."],
        [17825792, "This level's file is 17 MB, larger than a level can be (16 MB): it is not read, so it can't be played or edited."],
      ].forEach(function (c) {
        const told = window.qvxLevelFileText({ fileState: "large", size: c[0] });
        expect(told === c[1], "a file of " + c[0] + " bytes: " + told);
      });
      const info = await qvxCall("mine.create", { name: " \tCheck Level  " });
      expect(info.name === "Check Level" && info.minWin === 50 && info.tested === false, "create trims the name");
      let error = "";
      try {
        await qvxCall("mine.create", { name: "Check Level" });
      } catch (e) {
        error = e.message;
      }
      expect(error !== "", "a taken name is refused");
      const renamed = await qvxCall("mine.rename", { name: "Check Level", newName: "check level" });
      expect(renamed.name === "check level", "rename in other case");
      await failsWith(qvxCall("mine.write", { name: "check level", file: btoa("QVX") }), "no level file");
      await failsWith(qvxCall("mine.write", { name: "nosuch", file: btoa("QVXL12345") }), "no such level");
      await failsWith(qvxCall("mine.keepHistory", { name: "nosuch", file: btoa("h") }), "no such level");
      if (String(renamed.physics) === "2") {
        error = "";
        try {
          await qvxCall("mine.upgrade", { name: "check level" });
        } catch (e) {
          error = e.message;
        }
        expect(error !== "", "upgrading a current-format level is refused");
      }
      await qvxCall("mine.keepHistory", { name: "check level", file: btoa("history bytes") });
      expect(atob(await qvxCall("mine.history", { name: "check level" })) === "history bytes", "history kept");
      // The pages: the list, the level's page, rename and trash.
      click("go-mine");
      await until(function () {
        return shown("mine") && $("mine-list").textContent.toLowerCase().includes("check level");
      }, "my levels list");
      $("mine-list").querySelector("button").click();
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent.toLowerCase() === "check level";
      }, "the level's page");
      if (window.qvxApi.configured()) {
        expect($("ml-publish").disabled, "publishing needs a test");
      } else {
        // Without a service Publish stays, to say why it can't.
        click("ml-publish");
        await until(function () {
          return $("ml-note").textContent.startsWith("No level-sharing service is set up for this game");
        }, "publishing without a service says why: " + $("ml-note").textContent);
      }
      click("ml-rename");
      await until(function () {
        return shown("ask-text");
      }, "the rename question");
      $("at-input").value = "Checked";
      click("at-ok");
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent === "Checked";
      }, "renamed");
      // A test play quit from its pause screen comes back to the level's page.
      await played(function () {
        click("ml-test");
      });
      await paused("the test play's pause screen");
      click("pause-quit");
      await until(function () {
        return shown("mine-level") && $("ml-name").textContent === "Checked";
      }, "back on the level's page after the test play");
      await state(0);
      const iconOf = function (id) {
        return $(id).querySelector(".icon").className;
      };
      expect(iconOf("ml-trash") !== iconOf("go-issue") && getComputedStyle($("ml-trash").querySelector(".icon")).getPropertyValue("--mask").includes("trash.svg"), "the trash has its own icon: " + iconOf("ml-trash"));
      click("ml-trash");
      await until(function () {
        return shown("ask-text");
      }, "the trash question");
      expect(document.activeElement === $("at-cancel"), "the trash question defaults to Cancel");
      // Cancel holds the frame and the fill; OK looks as a plain button.
      const plainFill = getComputedStyle($("ml-edit")).backgroundColor;
      expect(getComputedStyle($("at-ok")).backgroundColor === plainFill, "the trash question's OK is filled " + getComputedStyle($("at-ok")).backgroundColor);
      expect($("at-text").textContent === "The level Checked and its publishing records will be deleted.", "the question says what will happen: " + $("at-text").textContent);
      expect($("at-ok").textContent.trim() === "Trash", "the answer says what it does: " + $("at-ok").textContent.trim());
      menu.key("Enter");
      await until(function () {
        return shown("mine-level");
      }, "Enter cancels the trash");
      expect(await qvxCall("mine.exists", { name: "Checked" }), "Enter kept the level");
      click("ml-trash");
      await until(function () {
        return shown("ask-text");
      }, "the trash question again");
      click("at-ok");
      await until(function () {
        return shown("mine") && !$("mine-list").textContent.includes("Checked");
      }, "trashed");
      expect(!(await qvxCall("mine.exists", { name: "Checked" })), "the file is gone");
      // A name is taken whole or refused with the game's reason, never cut.
      const tooLong = "n".repeat(201);
      click("mine-new");
      await until(function () {
        return shown("ask-text");
      }, "the new level question");
      // A question that destroys nothing has OK as its primary choice again;
      // its name box stands out from the dimmed ground, framed or not.
      $("at-ok").focus();
      expect($("at-ok").classList.contains("primary") && getComputedStyle($("at-ok")).backgroundColor !== plainFill, "the new level question's OK is plain");
      const ground = rgbOf(getComputedStyle($("ask-text"), "::before").backgroundColor);
      const nameBox = getComputedStyle($("at-input"));
      expect(apart(rgbOf(nameBox.borderTopColor), ground) >= 96, "the name box's edge " + nameBox.borderTopColor + " on the ground " + ground);
      type("at-input", tooLong);
      click("at-ok");
      await until(function () {
        return $("at-note").textContent;
      }, "the long name's refusal");
      expect(shown("ask-text") && $("at-note").textContent === "That name is too long for a level.", "refused: " + $("at-note").textContent);
      expect((await qvxCall("mine.list")).every(function (r) { return !r.name.startsWith("nnnn"); }), "no level of a cut name");
      // Edited, the note says what is true of the name now.
      const long = "The_Long_Way_Round_Through_Every_Belt_And_Crate_And_Door_Of_The_Tower";
      type("at-input", long);
      await until(function () {
        return $("at-note").textContent === "This name can be used.";
      }, "the note follows the edit: " + $("at-note").textContent);
      type("at-input", tooLong + "n");
      await until(function () {
        return $("at-note").textContent === "That name is too long for a level.";
      }, "too long again: " + $("at-note").textContent);
      type("at-input", long);
      click("at-ok");
      await until(function () {
        return shown("mine-level");
      }, "the long-named level's page");
      expect($("ml-name").textContent === long && (await qvxCall("mine.exists", { name: long })), "made under the whole name: " + $("ml-name").textContent);
      // Its page and its questions keep their words and buttons in the
      // window; the question's text holds the whole name.
      const heading = $("ml-name").getBoundingClientRect();
      expect(inWindow(heading) && $("ml-name").scrollHeight <= $("ml-name").clientHeight + 1, "the heading fits: " + JSON.stringify(heading));
      ["ml-test", "ml-trash", "ml-back"].forEach(function (id) {
        expect(inWindow($(id).getBoundingClientRect()), id + " in the window");
      });
      click("ml-trash");
      await until(function () {
        return shown("ask-text");
      }, "the long name's trash question");
      const question = $("at-title");
      expect(question.textContent === "Trash " + long + "?", "the question: " + question.textContent);
      expect(inWindow(charBox(question, false)) && inWindow(charBox(question, true)), "Trash and ? in view: " + JSON.stringify([charBox(question, false), charBox(question, true)]));
      expect($("at-text").textContent.includes(long) && inWindow($("at-text").getBoundingClientRect()), "the whole name in the question's text");
      expect(inWindow($("at-ok").getBoundingClientRect()) && inWindow($("at-cancel").getBoundingClientRect()), "the question's buttons in the window");
      click("at-ok");
      await until(function () {
        return shown("mine");
      }, "the long-named level trashed");
      click("mine-back");
    },

    // Publishing records: the status poll and the withdrawal go to the
    // service signed in, and their answers reach the level's record.
    async publish() {
      await window.qvxApi.signOut();
      // "Pub Check", sent for publishing as upload 1001 (the test made it).
      let info = await qvxCall("mine.info", { name: "Pub Check" });
      expect(info.uploadID === 1001 && info.uploadStatus === "pending" && info.state === 2, "sent for publishing");
      // The page's word that a level was sent is taken only for a publish
      // the game handed out, by its key.
      await failsWith(qvxCall("mine.sent", { name: "Pub Check", id: 1002 }), "no publish of this level waits for its answer");
      await failsWith(qvxCall("mine.sent", { name: "Pub Check", id: 1002, key: "0123456789abcdef0123456789abcdef" }), "no publish of this level waits for its answer");
      // A version sent already is not sent again.
      await failsWith(qvxCall("mine.publish", { name: "Pub Check" }), "this version of the level has been sent for publishing already");
      info = await qvxCall("mine.info", { name: "Pub Check" });
      expect(info.uploadID === 1001, "the upload kept");
      await window.qvxOpenMine("Pub Check");
      expect(!$("ml-poll").hidden && !$("ml-withdraw").hidden, "status and withdraw offered");
      expect($("ml-publish").disabled, "no publishing without a test win");
      // Not signed in: Publish, Status and Withdraw say where to sign in,
      // in the page's words, and send nothing.
      const signIn = "Sign in first, under Account on the title.";
      $("ml-publish").disabled = false;
      for (const id of ["ml-publish", "ml-poll", "ml-withdraw"]) {
        window.qvxNote("ml-note", "");
        click(id);
        expect($("ml-note").textContent === signIn && shown("mine-level"), id + " says: " + $("ml-note").textContent);
      }
      await window.qvxApi.signIn("checker", start.checkPassword || "fixture-secret");
      click("ml-poll");
      await until(function () {
        return $("ml-note").textContent.startsWith("Status:");
      }, "the status heard");
      expect(/\.$/.test($("ml-note").textContent), "the status ends as a sentence: " + $("ml-note").textContent);
      // Withdraw asks first, Cancel framed: Cancel keeps the level published.
      $("ml-withdraw").focus();
      menu.key("Enter");
      await until(function () {
        return shown("ask-text");
      }, "the withdraw question");
      expect($("at-title").textContent === "Withdraw Pub Check?" && document.activeElement === $("at-cancel"), "the question, Cancel framed: " + $("at-title").textContent + ", " + kit.nameOf(document.activeElement));
      menu.key("Enter");
      await until(function () {
        return shown("mine-level");
      }, "Enter cancels the withdrawal");
      expect((await qvxCall("mine.info", { name: "Pub Check" })).uploadID === 1001, "nothing withdrawn");
      // OK withdraws; the frame lands on the page's first choice, not on Trash.
      $("ml-withdraw").focus();
      menu.key("Enter");
      await until(function () {
        return shown("ask-text");
      }, "the withdraw question again");
      click("at-ok");
      await until(function () {
        return $("ml-note").textContent === "Withdrawn.";
      }, "withdrawn");
      await kit.sleep(50);
      expect(document.activeElement === $("ml-test") && kit.framed(), "the frame after the withdrawal: " + kit.nameOf(document.activeElement));
      info = await qvxCall("mine.info", { name: "Pub Check" });
      expect(info.uploadID === -1, "the upload is withdrawn");
      await qvxCall("mine.trash", { name: "Pub Check" });
      await window.qvxApi.signOut();
      menu.toTitle();
    },
  });
})(window.qvxCheck);
