// Every call the client makes into a page is reported back to the site, so a
// test reads it from the site's record: GET /__report?fn=NAME&args=JSON&page=ADDRESS.
(function () {
  function report(fn, args) {
    var q = "/__report?fn=" + encodeURIComponent(fn) +
            "&args=" + encodeURIComponent(JSON.stringify(Array.prototype.slice.call(args))) +
            "&page=" + encodeURIComponent(location.pathname + location.search);
    if (window.fetch) {
      fetch(q, { cache: "no-store", keepalive: true }).catch(function () {});
    } else {
      (window.__reports = window.__reports || []).push(new Image());
      window.__reports[window.__reports.length - 1].src = q;
    }
  }
  function show(id, text) {
    var el = document.getElementById(id);
    if (el) el.textContent = text;
  }
  // Pictures handed in by the client are shown only when they are web addresses.
  function picture(id, address) {
    var el = document.getElementById(id);
    if (el && /^(https?:\/\/|\/)/.test(String(address))) el.src = address;
  }
  function memberIn(nick, figure) {
    document.body.classList.add("member-in");
    picture("member-avatar", figure);
    picture("profile-avatar", figure);
    show("profile-name", nick);
  }

  window.App = {
    loginWithApp: function (openid, token, nick, figure, device) {
      report("loginWithApp", arguments);
      show("member", "已登录：" + nick);
      memberIn(nick, figure);
      return "loginWithApp";
    },
    Uploading: function () {
      report("Uploading", arguments);
      show("upload", "正在上传...");
      return "Uploading";
    }
  };
  window.Member = {
    Logout: function () {
      report("Logout", arguments);
      show("member", "未登录");
      document.body.classList.remove("member-in");
      return "Logout";
    }
  };
  window.editor = {
    appbackimg: function (path) {
      report("appbackimg", arguments);
      show("upload", "已上传：" + path);
      picture("profile-cover", path);
      return "appbackimg";
    }
  };

  // Bridge links: each link with class "cmd" also gets a button that fires it
  // from script (window.location) rather than as a tapped link. "?fire=ID" and
  // "?tap=ID" do either once the page has loaded, for tests.
  function fire(id) {
    var a = document.getElementById(id);
    if (a) window.location.href = a.href;
  }
  window.addEventListener("DOMContentLoaded", function () {
    var links = document.querySelectorAll("a.cmd");
    for (var i = 0; i < links.length; i++) {
      var b = document.createElement("button");
      b.id = "js-" + links[i].id;
      b.textContent = "脚本";
      b.onclick = fire.bind(null, links[i].id);
      links[i].parentNode.appendChild(b);
    }
    var params = new URLSearchParams(location.search);
    // The search page says what was asked for (as text, never as markup).
    var kw = params.get("kw");
    if (kw && document.getElementById("kw")) {
      document.getElementById("kw").value = kw;
      show("results", "“" + kw + "”的相关游戏");
      document.getElementById("results-card").hidden = false;
    }
    var sent = document.getElementById("sent");
    if (sent && params.get("sent")) sent.hidden = false;
    if (params.get("fire")) fire(params.get("fire"));
    if (params.get("tap")) {
      var t = document.getElementById(params.get("tap"));
      if (t) t.click();
    }
    // "?frame=ADDRESS", once or more: the page shows those addresses in frames
    // (another site's advertisement, say).
    params.getAll("frame").forEach(function (src) {
      var f = document.createElement("iframe");
      f.src = src;
      document.body.appendChild(f);
    });
  });
})();
