// The editor's tools column.
"use strict";

(function (kit) {
  const { $, menu, expect, nameOf } = kit;

  Object.assign(kit.suites, {
    // The tools beside the grid, a column that scrolls where the window is
    // short: Down from its first tool goes through it to its last control
    // before it leaves the column, the column scrolling along, and Up goes
    // back to the top; each label on one line, each number box wide enough
    // for its largest number.
    async toolsColumn() {
      const info = await qvxCall("mine.create", { name: "Tools Check" });
      if (String(info.physics) === "1") await qvxCall("mine.upgrade", { name: "Tools Check" });
      await window.qvxEditor.open("Tools Check");
      const column = document.querySelector(".editor-tools");
      expect(column.scrollHeight > column.clientHeight + 1, "the tools column scrolls: " + column.scrollHeight + " in " + column.clientHeight);
      const inColumn = menu.controls().filter(function (c) {
        return column.contains(c);
      });
      const last = inColumn[inColumn.length - 1];
      expect(last === $("ed-resize"), "Resize is the column's last control: " + nameOf(last));
      const walk = function (from, arrow) {
        from.focus();
        const seen = [from];
        for (let i = 0; i < 80; i += 1) {
          menu.key(arrow);
          const now = document.activeElement;
          if (now === seen[seen.length - 1] || !column.contains(now)) return { seen: seen, after: now };
          const r = now.getBoundingClientRect();
          const v = column.getBoundingClientRect();
          expect(r.top >= v.top - 1 && r.bottom <= v.bottom + 1, nameOf(now) + " framed in view of the column");
          seen.push(now);
        }
        return { seen: seen, after: null };
      };
      column.scrollTop = 0;
      const down = walk(inColumn[0], "ArrowDown");
      const names = down.seen.map(nameOf).join(", ");
      expect(down.seen[down.seen.length - 1] === last && !column.contains(down.after), "Down ends on Resize, then leaves the column: " + names + " then " + nameOf(down.after));
      expect(down.seen.some(function (c) { return $("ed-form").contains(c); }), "Down frames the kind's form: " + names);
      expect(down.seen.includes($("ed-width")) || down.seen.includes($("ed-height")), "Down frames a size box: " + names);
      const up = walk(last, "ArrowUp");
      expect(Array.from($("ed-tools").children).slice(0, 2).includes(up.seen[up.seen.length - 1]), "Up ends on the first tools: " + up.seen.map(nameOf).join(", "));
      // The labels and the numbers.
      Array.from(column.querySelectorAll(":scope > .field > span:first-child")).forEach(function (label) {
        const line = parseFloat(getComputedStyle(label).lineHeight);
        expect(label.getBoundingClientRect().height <= line + 1, "the label '" + label.textContent + "' on one line: " + label.getBoundingClientRect().height + " of " + line);
      });
      [["ed-tile", 127], ["ed-paint", 512], ["ed-key", 255], ["ed-okey", 255], ["ed-width", 1024], ["ed-height", 1024]].forEach(function (row) {
        const box = $(row[0]);
        const was = box.value;
        box.value = String(row[1]);
        expect(box.scrollWidth <= box.clientWidth, row[0] + " shows " + row[1] + " whole: " + box.scrollWidth + " of " + box.clientWidth);
        box.value = was;
      });
      await qvxCall("editor.open", { name: "" });
      await qvxCall("mine.trash", { name: "Tools Check" });
      menu.toTitle();
    },
  });
})(window.qvxCheck);
