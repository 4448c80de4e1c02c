// The page of a collection that modpeek-scan writes: its records, a line each in the element
// "records", shown as a table that draws only the rows in sight. Every text of a file is put
// into the page as text (textContent), never as markup. Part of Modpeek, MIT licence.
"use strict";
(() => {
  const ROW = 24;          // a row's height in pixels, as the style sets it
  const AROUND = 12;       // rows drawn beyond those in sight, above and below
  const DEFAULT_COLUMNS = ["title", "kind", "duration_seconds", "channels", "tracker", "size", "path"];
  const SEARCHED = ["title", "path", "member", "artist", "tracker", "tracker_name", "kind", "format", "album",
                    "game", "sample_names", "instrument_names", "sample_file_names", "message", "remarks"];
  const BLOCKS = ["message", "sample_names", "instrument_names", "sample_file_names", "remarks"];
  // The default columns' shares of the width; the others share what is left.
  const WIDTHS = { title: "22%", kind: "15%", duration_seconds: "7%", channels: "6%", tracker: "15%", size: "9%",
                   path: "26%" };
  const $ = (id) => document.getElementById(id);

  // The records, in the catalogue's order; a member's after its archive's.
  const rows = [];
  let archive = null;
  for (const line of $("records").textContent.split("\n")) {
    if (line.trim() === "") continue;
    let record;
    try { record = JSON.parse(line); } catch { continue; }
    if (record === null || typeof record !== "object" || Array.isArray(record)) continue;
    const row = { record, index: rows.length, members: null, archive: null, searched: null };
    if ("member" in record && archive !== null && archive.record.path === record.path) {
      row.archive = archive;
      (archive.members ??= []).push(row);
    } else if (!("member" in record)) {
      archive = row;
    }
    rows.push(row);
  }
  const keys = [];
  const seen = new Set();
  for (const row of rows) {
    for (const key of Object.keys(row.record)) {
      if (!seen.has(key)) { seen.add(key); keys.push(key); }
    }
  }
  for (const key of DEFAULT_COLUMNS) if (!seen.has(key)) { seen.add(key); keys.push(key); }
  // The keys whose first value is a number, whose column reads from the right.
  const numeric = new Set();
  for (const key of keys) {
    const first = rows.find((row) => row.record[key] !== null && row.record[key] !== undefined);
    if (first !== undefined && typeof first.record[key] === "number") numeric.add(key);
  }

  // Values in words.
  const grouped = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  function clock(seconds) {
    if (typeof seconds !== "number" || !isFinite(seconds) || seconds < 0) return "";
    const tenths = Math.round(seconds * 10);
    if (tenths < 6000) {
      return `${Math.floor(tenths / 600)}:${String(Math.floor(tenths / 10) % 60).padStart(2, "0")}.${tenths % 10}`;
    }
    const whole = Math.round(seconds);
    const mmss = `${String(Math.floor(whole / 60) % 60).padStart(2, "0")}:${String(whole % 60).padStart(2, "0")}`;
    return whole >= 3600 ? `${Math.floor(whole / 3600)}:${mmss}` : `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
  }
  const bytes = (n) => (typeof n === "number" ? `${grouped(n)} bytes` : "");
  function words(key, value) {
    if (value === null || value === undefined) return "";
    if (key.endsWith("_seconds")) return clock(value);
    if (key === "size" || key === "expected_size") return bytes(value);
    if (Array.isArray(value)) {
      if (key === "subsongs") return String(value.length);
      return value.map((item) => (item !== null && typeof item === "object" ? JSON.stringify(item) : words("", item))).join("; ");
    }
    if (typeof value === "boolean") return value ? "yes" : "no";
    if (typeof value === "number") return Number.isInteger(value) ? grouped(value) : String(value);
    if (typeof value === "object") return JSON.stringify(value);
    return String(value);
  }
  const cell = (row, key) => (key === "path" && "member" in row.record
    ? `${row.record.path} \u203A ${words("member", row.record.member)}` : words(key, row.record[key]));
  const heading = (key) => key.replace(/_seconds$/, "").replace(/_/g, " ").replace(/^./, (c) => c.toUpperCase());
  // "3:25", "205" or "1:02:05" in seconds; none for anything else.
  function seconds(text) {
    if (!/^\s*\d+(\.\d+)?(:\d+(\.\d+)?){0,2}\s*$/.test(text)) return null;
    return text.trim().split(":").reduce((sum, part) => sum * 60 + Number(part), 0);
  }

  // What the view shows: the filter, the order and the columns, kept in the URL's fragment.
  const state = { q: "", kind: "", tracker: "", shortest: "", longest: "", sort: "", down: false,
                  columns: DEFAULT_COLUMNS.slice(), chosen: -1 };
  let view = [];        // the rows shown, as indices into `rows`
  let order = null;     // every row in the chosen order
  function readFragment() {
    const params = new URLSearchParams(location.hash.slice(1));
    state.q = params.get("q") ?? "";
    state.kind = params.get("kind") ?? "";
    state.tracker = params.get("tracker") ?? "";
    state.shortest = params.get("shortest") ?? "";
    state.longest = params.get("longest") ?? "";
    const sort = params.get("sort") ?? "";
    state.sort = seen.has(sort) ? sort : "";
    state.down = params.get("down") === "1";
    const columns = (params.get("columns") ?? "").split(",").filter((key) => seen.has(key));
    state.columns = columns.length > 0 ? columns : DEFAULT_COLUMNS.slice();
    const chosen = Number(params.get("file"));
    state.chosen = Number.isInteger(chosen) && chosen >= 0 && chosen < rows.length && params.has("file") ? chosen : -1;
  }
  function writeFragment() {
    const params = new URLSearchParams();
    for (const key of ["q", "kind", "tracker", "shortest", "longest", "sort"]) if (state[key]) params.set(key, state[key]);
    if (state.sort && state.down) params.set("down", "1");
    if (state.columns.join(",") !== DEFAULT_COLUMNS.join(",")) params.set("columns", state.columns.join(","));
    if (state.chosen >= 0) params.set("file", String(state.chosen));
    const fragment = params.toString();
    history.replaceState(null, "", fragment ? `#${fragment}` : location.pathname + location.search);
  }

  // The rows in the order of a column: numbers as numbers, texts without case; the rows that
  // have no value last, whichever way.
  function sortRows() {
    const all = rows.map((row) => row.index);
    if (!state.sort) { order = all; return; }
    const key = state.sort;
    const values = rows.map((row) => {
      const value = key === "path" ? cell(row, key) : row.record[key];
      if (value === null || value === undefined) return null;
      if (typeof value === "number") return value;
      if (typeof value === "boolean") return value ? 1 : 0;
      if (Array.isArray(value)) return key === "subsongs" ? value.length : words(key, value).toLowerCase();
      return String(value).toLowerCase();
    });
    const sign = state.down ? -1 : 1;
    all.sort((a, b) => {
      const x = values[a], y = values[b];
      if (x === y) return a - b;
      if (x === null) return 1;
      if (y === null) return -1;
      if (typeof x !== typeof y) return (typeof x === "number" ? -1 : 1) * sign;
      return (x < y ? -1 : 1) * sign;
    });
    order = all;
  }
  function searchedText(row) {
    if (row.searched === null) {
      row.searched = SEARCHED.map((key) => words(key, row.record[key])).join("\n").toLowerCase();
    }
    return row.searched;
  }
  // The view the filter last made, and of what: a query typed on from it narrows that view
  // alone, as each keystroke of a word does.
  let filtered = null;
  function filterRows() {
    const needles = state.q.toLowerCase().split(/\s+/).filter(Boolean);
    const shortest = seconds(state.shortest), longest = seconds(state.longest);
    const others = [order, state.kind, state.tracker, state.shortest, state.longest];
    const narrower = filtered !== null && others.every((value, i) => value === filtered.others[i]) &&
                     state.q.toLowerCase().startsWith(filtered.q);
    const candidates = narrower ? view : order;
    view = candidates.filter((index) => {
      const row = rows[index];
      const record = row.record;
      if (state.kind && record.kind !== state.kind) return false;
      if (state.tracker && record.tracker !== state.tracker) return false;
      if (shortest !== null || longest !== null) {
        const length = record.duration_seconds;
        if (typeof length !== "number") return false;
        if (shortest !== null && length < shortest) return false;
        if (longest !== null && length > longest) return false;
      }
      if (needles.length === 0) return true;
      const text = searchedText(row);
      return needles.every((needle) => text.includes(needle));
    });
    filtered = { others, q: state.q.toLowerCase() };
    $("count").textContent = `${grouped(view.length)} of ${grouped(rows.length)} records`;
  }

  // The table: its heads, and the rows in sight between two spacers.
  const scroller = $("scroller");
  const body = $("rows");
  function drawHeads() {
    const heads = $("heads");
    heads.replaceChildren();
    for (const key of state.columns) {
      const th = document.createElement("th");
      th.textContent = heading(key);
      th.dataset.key = key;
      th.scope = "col";
      if (WIDTHS[key] && state.columns.length <= DEFAULT_COLUMNS.length) th.style.width = WIDTHS[key];
      if (numeric.has(key)) th.className = "number";
      if (state.sort === key) th.setAttribute("aria-sort", state.down ? "descending" : "ascending");
      heads.append(th);
    }
  }
  function spacer(height) {
    const tr = document.createElement("tr");
    tr.className = "spacer";
    const td = document.createElement("td");
    td.colSpan = state.columns.length;
    td.style.height = `${height}px`;
    tr.append(td);
    return tr;
  }
  function rowElement(place) {
    const row = rows[view[place]];
    const tr = document.createElement("tr");
    tr.dataset.place = String(place);
    if (row.index === state.chosen) tr.setAttribute("aria-selected", "true");
    for (const key of state.columns) {
      const td = document.createElement("td");
      td.textContent = cell(row, key);
      if (typeof row.record[key] === "number") td.className = "number";
      tr.append(td);
    }
    return tr;
  }
  let printing = false;
  function drawRows() {
    const first = printing ? 0 : Math.max(0, Math.floor(scroller.scrollTop / ROW) - AROUND);
    const last = printing ? view.length : Math.min(view.length, Math.ceil((scroller.scrollTop + scroller.clientHeight) / ROW) + AROUND);
    const drawn = [];
    if (first > 0) drawn.push(spacer(first * ROW));
    for (let place = first; place < last; ++place) drawn.push(rowElement(place));
    if (last < view.length) drawn.push(spacer((view.length - last) * ROW));
    body.replaceChildren(...drawn);
  }
  let drawing = 0;
  scroller.addEventListener("scroll", () => {
    if (drawing === 0) drawing = requestAnimationFrame(() => { drawing = 0; drawRows(); });
  });
  window.addEventListener("resize", drawRows);
  window.addEventListener("beforeprint", () => { printing = true; drawRows(); });
  window.addEventListener("afterprint", () => { printing = false; drawRows(); });

  function refresh({ sorted = false } = {}) {
    if (sorted || order === null) sortRows();
    filterRows();
    drawHeads();
    drawRows();
    writeFragment();
  }

  // A file's record: every key, the texts as the tracker showed them, its songs, its members.
  const details = $("details");
  function section(parent, title) {
    const h3 = document.createElement("h3");
    h3.textContent = title;
    parent.append(h3);
  }
  function button(text, className, onClick) {
    const made = document.createElement("button");
    made.type = "button";
    made.className = className;
    made.textContent = text;
    made.addEventListener("click", onClick);
    return made;
  }
  const link = (text, row) => button(text, "link", () => choose(row.index, true));
  // A panel's heading, after the button that closes it.
  function headed(panel, title, onClose) {
    const h2 = document.createElement("h2");
    h2.textContent = title;
    panel.append(button("Close", "close", onClose), h2);
  }
  function showDetails(row) {
    details.replaceChildren();
    headed(details, cell(row, "path"), closeDetails);
    if (row.archive !== null) {
      const p = document.createElement("p");
      p.append("In the archive ", link(row.archive.record.path, row.archive));
      details.append(p);
    }
    const table = document.createElement("table");
    for (const [key, value] of Object.entries(row.record)) {
      if (BLOCKS.includes(key) || key === "subsongs") continue;
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      th.textContent = key;
      const td = document.createElement("td");
      td.textContent = value === null ? "null" : words(key, value);
      tr.append(th, td);
      table.append(tr);
    }
    details.append(table);
    const songs = row.record.subsongs;
    if (Array.isArray(songs) && songs.length > 0) {
      section(details, `Songs (${songs.length})`);
      const list = document.createElement("ol");
      for (const song of songs) {
        const li = document.createElement("li");
        li.textContent = [clock(song?.duration_seconds) || "no length", song?.name ?? ""].filter(Boolean).join("  ");
        list.append(li);
      }
      details.append(list);
    }
    for (const key of BLOCKS) {
      const value = row.record[key];
      if (value === null || value === undefined || (Array.isArray(value) && value.length === 0) || value === "") continue;
      section(details, heading(key));
      const pre = document.createElement("pre");
      pre.className = "glyphs";
      pre.textContent = Array.isArray(value)
        ? value.map((name, i) => `${String(i + 1).padStart(3)}  ${name ?? ""}`).join("\n")
        : String(value).replace(/\r\n?/g, "\n");
      details.append(pre);
    }
    if (row.members !== null) {
      section(details, `Members (${row.members.length})`);
      const list = document.createElement("ul");
      for (const member of row.members) {
        const li = document.createElement("li");
        li.append(link(words("member", member.record.member), member));
        const kind = member.record.kind ?? member.record.error;
        if (kind) li.append(` ${kind}`);
        list.append(li);
      }
      details.append(list);
    }
    $("glance").hidden = true;
    details.hidden = false;
  }
  function closeDetails() {
    details.hidden = true;
    scroller.focus();
  }
  // The row of `index` chosen: in sight, and its details shown where asked.
  function choose(index, open) {
    state.chosen = index;
    const place = view.indexOf(index);
    if (place >= 0) {
      const top = place * ROW, bottom = top + ROW + ROW;  // below the sticky heads
      if (top < scroller.scrollTop) scroller.scrollTop = top;
      else if (bottom > scroller.scrollTop + scroller.clientHeight) scroller.scrollTop = bottom - scroller.clientHeight;
    }
    drawRows();
    writeFragment();
    if (open) showDetails(rows[index]);
  }

  // The collection at a glance: its kinds and trackers, its lengths, and its alike files.
  function countsTable(parent, title, counts) {
    section(parent, title);
    const table = document.createElement("table");
    const most = Math.max(1, ...counts.map(([, n]) => n));
    for (const [name, n] of counts) {
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      th.textContent = name;
      const td = document.createElement("td");
      const bar = document.createElement("span");
      bar.className = "bar";
      bar.style.width = `${Math.max(1, Math.round((120 * n) / most))}px`;
      td.append(bar, ` ${grouped(n)}`);
      tr.append(th, td);
      table.append(tr);
    }
    parent.append(table);
  }
  function countsOf(key) {
    const counts = new Map();
    for (const row of rows) {
      const value = row.record[key];
      if (typeof value === "string" && value) counts.set(value, (counts.get(value) ?? 0) + 1);
    }
    return [...counts].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1));
  }
  function alikeGroups(key) {
    const groups = new Map();
    for (const row of rows) {
      const value = row.record[key];
      if (typeof value === "string" && value) (groups.get(value) ?? groups.set(value, []).get(value)).push(row);
    }
    return [...groups.values()].filter((group) => group.length > 1).sort((a, b) => b.length - a.length);
  }
  function showGlance() {
    const glance = $("glance");
    glance.replaceChildren();
    headed(glance, "The collection at a glance", () => {
      glance.hidden = true;
      $("glance-button").setAttribute("aria-expanded", "false");
    });
    let playTime = 0, size = 0, files = 0;
    for (const row of rows) {
      if (typeof row.record.duration_seconds === "number") playTime += row.record.duration_seconds;
      if (row.archive === null && typeof row.record.size === "number") { size += row.record.size; ++files; }
    }
    const p = document.createElement("p");
    p.textContent = `${grouped(files)} files, ${grouped(rows.length - files)} members; ${bytes(size)}; ` +
                    `${clock(playTime)} of play time`;
    p.id = "totals";
    glance.append(p);
    countsTable(glance, "Kinds", countsOf("kind"));
    countsTable(glance, "Trackers", countsOf("tracker").slice(0, 40));
    const minutes = new Array(11).fill(0);
    for (const row of rows) {
      const length = row.record.duration_seconds;
      if (typeof length === "number") ++minutes[Math.min(10, Math.floor(length / 60))];
    }
    countsTable(glance, "Lengths", minutes.map((n, m) => [m < 10 ? `${m}\u2013${m + 1} min` : "10 min and more", n]));
    for (const [key, title] of [["xxh128", "Identical files"], ["music_hash", "The same song"]]) {
      const groups = alikeGroups(key);
      if (groups.length === 0) continue;
      section(glance, `${title} (${groups.length} groups)`);
      for (const group of groups.slice(0, 200)) {
        const list = document.createElement("ul");
        for (const row of group) {
          const li = document.createElement("li");
          li.append(link(cell(row, "path"), row));
          list.append(li);
        }
        glance.append(list);
      }
    }
    details.hidden = true;
    glance.hidden = false;
    $("glance-button").setAttribute("aria-expanded", "true");
  }

  // The controls.
  const filter = $("filter");
  function fillChoices(id, key) {
    const select = $(id);
    for (const [name, n] of countsOf(key)) {
      const option = document.createElement("option");
      option.value = name;
      option.textContent = `${name} (${grouped(n)})`;
      select.append(option);
    }
  }
  fillChoices("kind", "kind");
  fillChoices("tracker", "tracker");
  function showControls() {
    filter.value = state.q;
    $("kind").value = state.kind;
    $("tracker").value = state.tracker;
    $("shortest").value = state.shortest;
    $("longest").value = state.longest;
    const list = $("column-list");
    list.replaceChildren();
    for (const key of keys) {
      const label = document.createElement("label");
      const box = document.createElement("input");
      box.type = "checkbox";
      box.checked = state.columns.includes(key);
      box.addEventListener("change", () => {
        state.columns = box.checked ? [...state.columns, key] : state.columns.filter((column) => column !== key);
        if (state.columns.length === 0) state.columns = ["path"];
        refresh();
      });
      label.append(box, ` ${key}`);
      list.append(label);
    }
  }
  filter.addEventListener("input", () => { state.q = filter.value; refresh(); });
  for (const id of ["kind", "tracker", "shortest", "longest"]) {
    $(id).addEventListener(id === "kind" || id === "tracker" ? "change" : "input", () => { state[id] = $(id).value; refresh(); });
  }
  $("heads").addEventListener("click", (event) => {
    const key = event.target?.dataset?.key;
    if (!key) return;
    state.down = state.sort === key ? !state.down : false;
    state.sort = key;
    refresh({ sorted: true });
  });
  body.addEventListener("click", (event) => {
    const tr = event.target.closest("tr[data-place]");
    if (tr) choose(view[Number(tr.dataset.place)], true);
  });
  $("glance-button").addEventListener("click", showGlance);
  document.addEventListener("keydown", (event) => {
    const typing = event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement;
    if (event.key === "/" && !typing) {
      event.preventDefault();
      filter.focus();
      filter.select();
      return;
    }
    if (event.key === "Escape") {
      if (typing) { event.target.blur(); scroller.focus(); } else closeDetails();
      return;
    }
    if ((typing && event.target !== filter) || event.target.closest?.("button, summary, label")) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const place = view.indexOf(state.chosen);
      const next = place < 0 ? 0 : Math.max(0, Math.min(view.length - 1, place + (event.key === "ArrowDown" ? 1 : -1)));
      if (view.length > 0) choose(view[next], !details.hidden);
      if (typing) scroller.focus();
    } else if (event.key === "Enter" && state.chosen >= 0) {
      event.preventDefault();
      choose(state.chosen, true);
    }
  });
  window.addEventListener("hashchange", () => {
    readFragment();
    showControls();
    refresh({ sorted: true });
  });

  readFragment();
  showControls();
  refresh({ sorted: true });
  document.title = `${grouped(rows.length)} records, by modpeek-scan`;
  if (state.chosen >= 0) choose(state.chosen, true);
  // Two frames on, the first rows are painted; then, while the page waits for its reader, each
  // row's text for the filter is made ready, a slice at a time.
  let ready = 0;
  function prepare(deadline) {
    while (ready < rows.length && deadline.timeRemaining() > 1) {
      for (const end = Math.min(rows.length, ready + 500); ready < end; ++ready) searchedText(rows[ready]);
    }
    if (ready < rows.length) requestIdleCallback(prepare);
    else performance.mark("modpeek-filter-ready");
  }
  requestAnimationFrame(() => requestAnimationFrame(() => {
    performance.mark("modpeek-rows-shown");
    if (window.requestIdleCallback) requestIdleCallback(prepare);
  }));
})();
