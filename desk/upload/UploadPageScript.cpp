#include "desk/upload/UploadPageScript.h"

namespace UploadPageScript
{

QString library()
{
    // Requests:
    //  {op:"clickHref", origin, text}: clicks the first link of the site
    //    whose address holds `text` (any letter case): the document's own
    //    links when its body is a BODY (not a frameset), then its frames'
    //    in order, depth first.
    //  {op:"fill", origin, frameText, rows}: fills the add-stock form
    //    ("FORM1", fields PART_NO1, MFG1, ...) in the first frame of the
    //    site whose text holds `frameText`, else in the site's last frame,
    //    or in the page itself when it has no frames. Frames of another
    //    origin get the request posted to them for the site's origin only;
    //    the browser delivers it to nobody else.
    //  {op:"paste", origin, name, text, clickText}: in the top-level page of
    //    the site, clicks every link whose text is `clickText` (holding
    //    back a click that would load a page: that load would throw the
    //    pasted text away, and a reload would start over), then puts `text`
    //    into the element named `name`, else the one identified so.
    // Field, form and text-area names are matched without regard to letter
    // case, as the sites' pages are not consistent in it.
    // A document is filled at most once, whatever asks again.
    return QStringLiteral(R"JS((function () {
  'use strict';
  var MARK = 'stockdesk-upload:';
  var FIELDS = ['PART_NO', 'MFG', 'QTY', 'PRICE', 'DATE_CODE', 'PACK', 'NOTE'];
  function docOf(win) { try { return win.document; } catch (e) { return null; } }
  function originOf(win) { try { return win.location.origin; } catch (e) { return null; } }
  function frameList(win, out) {
    var n = 0;
    try { n = win.frames.length; } catch (e) { n = 0; }
    for (var i = 0; i < n; ++i) {
      var f = win.frames[i];
      out.push({ win: f, doc: docOf(f) });
      frameList(f, out);
    }
    return out;
  }
  function bodyIsBody(doc) { return !!(doc && doc.body && String(doc.body.tagName).toUpperCase() === 'BODY'); }
  function bodyText(doc) { return doc && doc.body ? String(doc.body.innerText || doc.body.textContent || '') : ''; }
  function urlOrigin(href) { try { return new URL(href).origin; } catch (e) { return ''; } }
  function clickHref(req) {
    var needle = String(req.text).toLowerCase();
    var docs = [];
    if (bodyIsBody(document)) docs.push(document);
    frameList(window, []).forEach(function (f) { if (bodyIsBody(f.doc)) docs.push(f.doc); });
    for (var d = 0; d < docs.length; ++d) {
      var links = docs[d].links || [];
      for (var i = 0; i < links.length; ++i) {
        var href = String(links[i].href || '');
        if (href.toLowerCase().indexOf(needle) >= 0 && urlOrigin(href) === req.origin) {
          links[i].click();
          return { found: true, href: href };
        }
      }
    }
    return { found: false };
  }
  function findForm(doc) {
    var all = doc.getElementsByTagName('*');
    for (var i = 0; i < all.length; ++i)
      if (String(all[i].id || '').toUpperCase() === 'FORM1') return all[i];
    return null;
  }
  function sameName(a, b) { return a !== null && String(a).toLowerCase() === String(b).toLowerCase(); }
  // The first element below `root` whose attribute `attr` is `name`, any letter case.
  function byAttribute(root, attr, name) {
    var all = root.querySelectorAll('[' + attr + ']');
    for (var i = 0; i < all.length; ++i) if (sameName(all[i].getAttribute(attr), name)) return all[i];
    return null;
  }
  function field(form, name) {
    var e = null;
    if (form.elements && form.elements.namedItem) e = form.elements.namedItem(name);
    if (e && typeof e.tagName !== 'string') e = e.length ? e[0] : null;
    return e || byAttribute(form, 'name', name) || byAttribute(form, 'id', name);
  }
  // Fills the form of one document; null when it has none.
  function fillDocument(doc, rows) {
    var form = findForm(doc);
    if (!form) return null;
    if (doc.__stockdeskFilled) return doc.__stockdeskFilled;
    var n = 0;
    for (; n < rows.length; ++n) {
      var row = rows[n];
      var first = field(form, FIELDS[0] + (n + 1));
      if (!first) break;
      for (var k = 0; k < FIELDS.length; ++k) {
        var e = k === 0 ? first : field(form, FIELDS[k] + (n + 1));
        if (e) e.value = k < row.length ? String(row[k]) : '';
      }
    }
    doc.__stockdeskFilled = { form: true, rows: n };
    return doc.__stockdeskFilled;
  }
  function fill(req) {
    var frames = frameList(window, []);
    var target = null;
    if (frames.length === 0) {
      if (location.origin === req.origin) target = document;
    } else {
      var own = frames.filter(function (f) { return f.doc && originOf(f.win) === req.origin; });
      for (var i = 0; i < own.length && !target; ++i)
        if (bodyText(own[i].doc).indexOf(req.frameText) >= 0) target = own[i].doc;
      if (!target) {
        var other = frames.filter(function (f) { return !f.doc; });
        if (other.length) {
          var message = {};
          message[MARK + 'fill'] = req;
          other.forEach(function (f) { f.win.postMessage(message, req.origin); });
          return { form: false, posted: other.length };
        }
        var last = frames[frames.length - 1];
        if (last.doc && originOf(last.win) === req.origin) target = last.doc;
      }
    }
    if (!target) return { form: false };
    return fillDocument(target, req.rows) || { form: false };
  }
  function wouldLoad(a) {
    var u;
    try { u = new URL(a.href, location.href); } catch (e) { return false; }
    if (u.protocol !== 'http:' && u.protocol !== 'https:') return false;
    var here = new URL(location.href);
    var samePlace = u.origin === here.origin && u.pathname === here.pathname && u.search === here.search;
    return !(samePlace && u.hash !== '') || a.target === '_blank';
  }
  function paste(req) {
    if (location.origin !== req.origin) return { found: false };
    var clicked = 0;
    if (req.clickText) {
      var hold = function (e) {
        var a = e.target && e.target.closest ? e.target.closest('a') : null;
        if (a && wouldLoad(a)) e.preventDefault();
      };
      window.addEventListener('click', hold, false);
      try {
        var links = Array.prototype.slice.call(document.getElementsByTagName('a'));
        links.forEach(function (a) {
          if (String(a.innerText || a.textContent || '').trim() === req.clickText) { a.click(); ++clicked; }
        });
      } finally {
        window.removeEventListener('click', hold, false);
      }
    }
    var el = byAttribute(document, 'name', req.name) || byAttribute(document, 'id', req.name);
    if (!el) return { found: false, clicked: clicked };
    if (!document.__stockdeskFilled) {
      el.value = req.text;
      document.__stockdeskFilled = true;
    }
    return { found: true, clicked: clicked };
  }
  function run(req) {
    if (req.op === 'clickHref') return clickHref(req);
    if (req.op === 'fill') return fill(req);
    if (req.op === 'paste') return paste(req);
    return { error: 'unknown' };
  }
  function install() {
    if (window.__stockdeskInstalled) return;
    window.__stockdeskInstalled = true;
    window.addEventListener('message', function (e) {
      var d = e.data;
      if (!d || typeof d !== 'object') return;
      var req = d[MARK + 'fill'];
      if (req && window !== window.top && e.source === window.top) {
        if (location.origin !== req.origin || bodyText(document).indexOf(req.frameText) < 0) return;
        var result = fillDocument(document, req.rows);
        if (!result) return;
        var reply = {};
        reply[MARK + 'reply'] = { form: true, rows: result.rows };
        e.source.postMessage(reply, e.origin);
      } else if (d[MARK + 'reply'] && window === window.top) {
        console.log(MARK + 'reply ' + JSON.stringify(d[MARK + 'reply']));
      }
    });
    if (window !== window.top) {
      var report = function () { console.log(MARK + 'complete ' + location.href); };
      if (document.readyState === 'complete') report(); else window.addEventListener('load', report);
    }
  }
  return { run: run, install: install };
})())JS");
}

} // namespace UploadPageScript
