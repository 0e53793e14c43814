// Drop-downs in the pages' own font and colours: every <select> shows as a
// button that opens a list drawn in the page (the web view's own list is a
// desktop popup). The select stays, hidden, as the holder of the value: code
// that reads or sets its value, and its "change" event, work as before.
"use strict";

(function () {
  const valueOf = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value");
  const indexOf = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "selectedIndex");
  // The open list: { select, button, list, at } or null.
  let open = null;
  let swallowSpace = false;

  function labelOf(select) {
    const option = select.options[indexOf.get.call(select)];
    return option ? option.textContent : "";
  }

  function refresh(select) {
    const drop = select.qvxDrop;
    if (!drop) return;
    drop.text.textContent = labelOf(select);
    drop.button.disabled = select.disabled;
  }

  function pickable(select, i) {
    const option = select.options[i];
    return option && !option.disabled;
  }

  // Makes option i the value and tells the page, as a choice in the list would.
  function choose(select, i) {
    if (!pickable(select, i)) return;
    const was = indexOf.get.call(select);
    indexOf.set.call(select, i);
    refresh(select);
    if (i !== was) {
      select.dispatchEvent(new Event("input", { bubbles: true }));
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }
  }

  function mark(at) {
    if (!open) return;
    open.at = at;
    Array.from(open.list.children).forEach(function (item, i) {
      item.classList.toggle("active", i === at);
    });
    const item = open.list.children[at];
    if (item) {
      open.button.setAttribute("aria-activedescendant", item.id);
      // Scrolled within the list only: the page under it stays.
      const list = open.list;
      if (item.offsetTop < list.scrollTop) list.scrollTop = item.offsetTop;
      else if (item.offsetTop + item.offsetHeight > list.scrollTop + list.clientHeight)
        list.scrollTop = item.offsetTop + item.offsetHeight - list.clientHeight;
    }
  }

  // The next pickable option from `from` in steps of `step`, or `from`.
  function stepFrom(select, from, step) {
    for (let i = from + step; i >= 0 && i < select.options.length; i += step) if (pickable(select, i)) return i;
    return from;
  }

  function close(keepFocus) {
    if (!open) return;
    const was = open;
    open = null;
    was.list.remove();
    was.button.setAttribute("aria-expanded", "false");
    was.button.removeAttribute("aria-activedescendant");
    if (keepFocus && was.button.isConnected) was.button.focus();
  }

  function show(select) {
    close(false);
    const button = select.qvxDrop.button;
    const list = document.createElement("ul");
    list.className = "drop-list";
    list.id = (select.id || "drop") + "-list";
    list.setAttribute("role", "listbox");
    Array.from(select.options).forEach(function (option, i) {
      const item = document.createElement("li");
      item.id = list.id + "-" + i;
      item.setAttribute("role", "option");
      item.textContent = option.textContent;
      if (option.disabled) item.setAttribute("aria-disabled", "true");
      if (i === indexOf.get.call(select)) item.setAttribute("aria-selected", "true");
      // Chosen on press: the button keeps the focus.
      item.addEventListener("mousedown", function (event) {
        event.preventDefault();
        if (!pickable(select, i)) return;
        choose(select, i);
        close(true);
      });
      item.addEventListener("mousemove", function () {
        if (open && open.at !== i && pickable(select, i)) mark(i);
      });
      list.append(item);
    });
    // Under the button, or over it when the page has no room below.
    const at = button.getBoundingClientRect();
    list.style.left = at.left + "px";
    list.style.minWidth = at.width + "px";
    document.body.append(list);
    const below = window.innerHeight - at.bottom;
    if (list.offsetHeight > below && at.top > below) {
      list.style.maxHeight = at.top + "px";
      list.style.top = Math.max(0, at.top - list.offsetHeight) + "px";
    } else {
      list.style.maxHeight = below + "px";
      list.style.top = at.bottom + "px";
    }
    // As wide as its longest choice beside the scroll bar that its height
    // may have brought, and inside the window: moved left when it would run
    // past the right edge.
    const width = Math.min(window.innerWidth, list.scrollWidth + list.offsetWidth - list.clientWidth);
    list.style.width = width + "px";
    list.style.left = Math.max(0, Math.min(at.left, window.innerWidth - width)) + "px";
    button.setAttribute("aria-expanded", "true");
    open = { select: select, button: button, list: list, at: -1 };
    const current = indexOf.get.call(select);
    mark(pickable(select, current) ? current : stepFrom(select, -1, 1));
  }

  // A key for the drop-downs; true when one took it. Open, the list takes
  // the arrows, Home, End, Enter, Space and Escape; closed, a focused
  // drop-down steps through its choices with left and right.
  function key(name) {
    if (open) {
      const select = open.select;
      if (name === "ArrowDown" || name === "ArrowRight") mark(stepFrom(select, open.at, 1));
      else if (name === "ArrowUp" || name === "ArrowLeft") mark(stepFrom(select, open.at, -1));
      else if (name === "Home") mark(stepFrom(select, -1, 1));
      else if (name === "End") mark(stepFrom(select, select.options.length, -1));
      else if (name === "Enter" || name === " ") {
        choose(select, open.at);
        close(true);
      } else if (name === "Escape" || name === "Tab") close(name === "Escape");
      else return false;
      return name !== "Tab";
    }
    const active = document.activeElement;
    const select = active && active.qvxDropOf;
    if (!select) return false;
    if (name === "ArrowLeft" || name === "ArrowRight") {
      const count = select.options.length;
      if (!count) return true;
      const step = name === "ArrowLeft" ? -1 : 1;
      let i = indexOf.get.call(select);
      for (let n = 0; n < count; n += 1) {
        i = (i + step + count) % count;
        if (pickable(select, i)) break;
      }
      choose(select, i);
      return true;
    }
    return false;
  }

  function upgrade(select) {
    if (select.qvxDrop) return;
    const button = document.createElement("button");
    button.type = "button";
    button.className = "drop";
    if (select.id) button.id = select.id + "-drop";
    button.setAttribute("aria-haspopup", "listbox");
    button.setAttribute("aria-expanded", "false");
    const text = document.createElement("span");
    button.append(text);
    button.qvxDropOf = select;
    select.qvxDrop = { button: button, text: text };
    select.hidden = true;
    select.tabIndex = -1;
    select.after(button);
    button.addEventListener("click", function () {
      if (open && open.select === select) close(true);
      else show(select);
    });
    // Set from code: the button shows the new choice.
    Object.defineProperty(select, "value", {
      configurable: true,
      get: function () {
        return valueOf.get.call(select);
      },
      set: function (v) {
        valueOf.set.call(select, v);
        refresh(select);
      },
    });
    Object.defineProperty(select, "selectedIndex", {
      configurable: true,
      get: function () {
        return indexOf.get.call(select);
      },
      set: function (v) {
        indexOf.set.call(select, v);
        refresh(select);
      },
    });
    // Focus and scrolling asked of the hidden select go to its button.
    select.focus = function (options) {
      button.focus(options);
    };
    select.scrollIntoView = function (options) {
      button.scrollIntoView(options);
    };
    new MutationObserver(function () {
      refresh(select);
      if (open && open.select === select) close(false);
    }).observe(select, { childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: ["disabled"] });
    refresh(select);
  }

  function upgradeIn(root) {
    if (root.tagName === "SELECT") upgrade(root);
    else if (root.querySelectorAll) root.querySelectorAll("select").forEach(upgrade);
  }

  document.addEventListener(
    "keydown",
    function (event) {
      if (!open && !(document.activeElement && document.activeElement.qvxDropOf)) return;
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      const wasOpen = open !== null;
      if (key(event.key)) {
        if (event.key === " " && wasOpen) swallowSpace = true;
        event.preventDefault();
        event.stopPropagation();
      }
    },
    true
  );
  // A space that chose keeps its release from pressing the button again.
  document.addEventListener(
    "keyup",
    function (event) {
      if (event.key === " " && swallowSpace) {
        swallowSpace = false;
        event.preventDefault();
        event.stopPropagation();
      }
    },
    true
  );
  // A press outside the open list closes it.
  document.addEventListener(
    "mousedown",
    function (event) {
      if (open && !open.list.contains(event.target) && event.target !== open.button && !open.button.contains(event.target))
        close(false);
    },
    true
  );
  // Scrolling the page under the list closes it; so does leaving the window.
  document.addEventListener(
    "scroll",
    function (event) {
      if (open && event.target !== open.list) close(false);
    },
    true
  );
  window.addEventListener("blur", function () {
    close(false);
  });

  function start() {
    upgradeIn(document.body);
    new MutationObserver(function (changes) {
      changes.forEach(function (change) {
        change.addedNodes.forEach(upgradeIn);
        // The list goes with its drop-down.
        if (open && !open.button.isConnected) close(false);
      });
    }).observe(document.body, { childList: true, subtree: true });
  }
  if (document.body) start();
  else document.addEventListener("DOMContentLoaded", start);

  window.qvxDrop = { key: key, close: close, isOpen: function () { return open !== null; } };
})();
