// Loaded before the rendered cases: counts script runs and reads every value back once the page has loaded.
(function () {
  var hits = 0;
  function mark() { hits++; }
  window.alert = window.prompt = window.confirm = mark;
  window.__quilletMark = mark;

  function decode(b64) {
    var bytes = Uint8Array.from(atob(b64), function (c) { return c.charCodeAt(0); });
    return new TextDecoder("utf-8").decode(bytes);
  }
  function encode(text) {
    var bytes = new TextEncoder().encode(text);
    var s = "";
    bytes.forEach(function (b) { s += String.fromCharCode(b); });
    return btoa(s);
  }

  window.addEventListener("load", function () {
    // Give error and load handlers of injected elements time to fire.
    setTimeout(function () {
      var expected = JSON.parse(decode(window.QUILLET_EXPECTED || "W10="));
      var mismatches = [];
      var cases = document.querySelectorAll("div.case");
      var seen = {};
      cases.forEach(function (c) {
        var i = Number(c.getAttribute("data-index"));
        seen[i] = true;
        var want = expected[i];
        var text = c.querySelector("div.text");
        var dq = c.querySelector("div.dq");
        var sq = c.querySelector("div.sq");
        var ta = c.querySelector("textarea.ta");
        if (!text || text.textContent !== want) mismatches.push([i, "text"]);
        if (!dq || dq.getAttribute("title") !== want) mismatches.push([i, "double-quoted attribute"]);
        if (!sq || sq.getAttribute("title") !== want) mismatches.push([i, "single-quoted attribute"]);
        if (!ta || ta.value !== want) mismatches.push([i, "textarea"]);
      });
      for (var i = 0; i < expected.length; i++)
        if (!seen[i]) mismatches.push([i, "case missing"]);
      document.documentElement.setAttribute("data-quillet-result",
        encode(JSON.stringify({hits: hits, cases: cases.length, mismatches: mismatches})));
    }, 500);
  });
})();
