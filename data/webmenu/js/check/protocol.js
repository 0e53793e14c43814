// The message protocol: every command's answer, and the messages it refuses.
"use strict";

(function (kit) {
  const { expect, failsWith, raw } = kit;

  Object.assign(kit.suites, {
    async protocol() {
      const info = await qvxCall("info");
      expect(typeof info.platform === "string" && typeof info.release === "string", "info shape");
      const settings = await qvxCall("settings.get");
      ["sound", "music", "tagFilter", "noFlashes", "restartConfirm", "touch", "fullscreen"].forEach(function (k) {
        expect(k in settings, "settings.get lacks " + k);
      });
      const session = await qvxCall("session.get");
      expect(typeof session.token === "string" && typeof session.name === "string", "session.get shape");
      const builtin = await qvxCall("builtin.list");
      expect(Array.isArray(builtin) && builtin.length === 11 && Array.isArray(builtin[0].times), "builtin.list shape");
      expect(typeof (await qvxCall("runs.waiting")) === "number", "runs.waiting shape");
      const st = await qvxCall("state");
      expect(st.game === false && st.viewing === false && st.state === 0, "state before any level");
      expect(Array.isArray(await qvxCall("mine.list")), "mine.list shape");
      expect((await qvxCall("opened.take", { add: false })) === 0, "opened.take with nothing waiting");
      expect((await qvxCall("tour.shot", { name: "Home" })) === false, "tour.shot with a bad name");
      await failsWith(qvxCall("nosuch"), "unknown command nosuch");
      // No community level has the id 0, nor one without an id.
      await failsWith(qvxCall("resume.exists", { id: 0 }), "No community level has the id 0.");
      await failsWith(qvxCall("resume.exists", {}), "This level has no id.");
      await failsWith(qvxCall("play", { kind: "community", id: 0, name: "Zero", file: btoa("QVXL12345") }), "No community level has the id 0.");
      expect((await qvxCall("state")).state === 0, "nothing started for id 0");
      expect(Array.isArray(await qvxCall("runs.list")), "runs.list shape");
      await failsWith(qvxCall("mine.export", { name: "x" }), "only in the iOS app");
      await qvxCall("wins.set", { text: '{"check":{"won":true}}' });
      const wins = await qvxCall("wins.get");
      expect(wins && wins.check && wins.check.won === true, "wins.set then wins.get");
      await qvxCall("wins.set", { text: "{}" });
      let got = await raw('{"cmd":"runs.waiting","id":"900012"}');
      expect(got.length === 2 && got[0].id === 900012 && got[0].result === 0, "a string id answers as a number");
      got = await raw('{"cmd":"runs.waiting","id":null}');
      expect(got.length === 1, "a null id gets no reply");
      got = await raw('{"cmd":"runs.waiting"}');
      expect(got.length === 1, "a missing id gets no reply");
      got = await raw('{"cmd":"nosuch","id":900013}');
      expect(got.length === 2 && got[0].error === "unknown command nosuch" && got[0].result === null, "unknown command reply");
      got = await raw("not json", 200);
      expect(got.length === 1, "bad JSON gets no reply");
    },
  });
})(window.qvxCheck);
