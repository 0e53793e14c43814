window.webkit.messageHandlers.qvx.postMessage("sub");
