// Creates, writes, lists, renames and trashes a level through the game's
// commands, logging each answer through the "log" command.
(function () {
  function send(message) { window.webkit.messageHandlers.qvx.postMessage(JSON.stringify(message)); }
  function log(text) { send({ cmd: "log", args: { text: text } }); }
  var file = "";
  var steps = [
    function () { return ["mine.create", { name: "Castle" }]; },
    function () { return ["mine.read", { name: "Castle" }]; },
    function () { return ["mine.write", { name: "Castle", file: file }]; },
    function () { return ["mine.list", {}]; },
    function () { return ["mine.rename", { name: "Castle", newName: "Tower" }]; },
    function () { return ["mine.list", {}]; },
    function () { return ["mine.trash", { name: "Tower" }]; },
    function () { return ["mine.list", {}]; },
  ];
  var at = 0;
  function next() {
    if (at >= steps.length) { log("done"); return; }
    var step = steps[at]();
    at += 1;
    send({ cmd: step[0], id: at, args: step[1] });
  }
  window.qvxEvent = function () {};
  window.qvxReply = function (answer) {
    if (answer.id === 2 && answer.result) file = answer.result.file;
    log("answer " + JSON.stringify(answer));
    next();
  };
  next();
})();
