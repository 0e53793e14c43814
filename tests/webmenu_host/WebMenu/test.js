"use strict";
function post(text) { window.webkit.messageHandlers.qvx.postMessage(text); }
window.qvxReply = function (value) { post("reply:" + JSON.stringify(value)); };
window.qvxEvent = function (value) { post("event:" + JSON.stringify(value)); };
window.qvxEcho = function (value) { post("echo:" + value); };
window.qvxNumberThenTwo = function () { post(42); post({ x: 1 }); post("one"); post("two"); };
window.qvxField = function () { post("field:" + document.getElementById("field").value); };
window.qvxWidth = function () { post("size:" + window.innerWidth + "x" + window.innerHeight); };
window.qvxOpen = function () { const w = window.open("https://example.org/popup"); post("opened:" + (w ? "yes" : "no")); };
window.qvxThrow = function () { throw new Error("page call failed"); };
window.qvxFrames = function () {
  const add = function (setup) { const frame = document.createElement("iframe"); setup(frame); document.body.appendChild(frame); };
  add(function (f) { f.src = "qvx://app/sub.html"; });
  add(function (f) { f.src = "data:text/html,<script>window.webkit.messageHandlers.qvx.postMessage('data')</script>"; });
  add(function (f) { f.srcdoc = "<script>try { parent.qvxEcho('srcdoc loaded'); } catch (e) {} window.webkit.messageHandlers.qvx.postMessage('srcdoc')</script>"; });
  setTimeout(function () { post("frames done"); }, 1500);
};
window.qvxBig = function (bytes) { post("x".repeat(bytes)); post("after big"); };
window.addEventListener("load", function () {
  post("hello");
  document.getElementById("button").addEventListener("click", function () { post("clicked"); });
  document.addEventListener("wheel", function (e) { post("wheel:" + (e.deltaY > 0 ? "down" : "up")); });
  document.addEventListener("keydown", function (e) { post("key:" + e.key); });
  document.getElementById("field").addEventListener("focus", function () { post("field focused"); });
});
window.qvxSlow = function (ms) { const end = Date.now() + ms; while (Date.now() < end) {} post("slow done"); };
window.qvxFlash = function (frames) {
  const box = document.getElementById("box");
  let left = frames;
  const step = function () {
    box.style.background = left % 2 ? "rgba(255, 0, 1, 0.5)" : "rgba(255, 0, 0, 0.5)";
    if (--left >= 0) requestAnimationFrame(step);
    else setTimeout(function () { post("flashed"); }, 300);
  };
  step();
};
// Two boxes far apart that take the colours of a cycle in turn, the first
// ahead: any one rendering of the page shows them on the same step, or the
// first one step ahead.
window.qvxPair = function (steps) {
  const colours = ["#ff0000", "#00ff00", "#ff8000", "#ffff00", "#00ffff", "#ff00ff", "#ffffff", "#808080"];
  const boxes = ["pairA", "pairB"].map(function (id) {
    let box = document.getElementById(id);
    if (!box) {
      box = document.createElement("div");
      box.id = id;
      document.body.appendChild(box);
    }
    box.style.background = colours[0];
    return box;
  });
  let step = 0;
  const next = function () {
    step += 1;
    boxes[(step + 1) % 2].style.background = colours[Math.floor((step + 1) / 2) % colours.length];
    if (step < steps) setTimeout(next, 4);
    else setTimeout(function () { post("paired"); }, 300);
  };
  setTimeout(next, 4);
};
