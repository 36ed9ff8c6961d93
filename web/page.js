// The page: a page file chosen or dropped, 変換, then qel.dat to save, or the
// run's own message. The conversion runs in worker.js; every sentence of the
// page's own is in page_text.js.
"use strict";

// Lines of what a run left out put on the page at once, and at each press of
// さらに表示: a list of tens of thousands never blocks the page while it is built.
const findingsShownFirst = 100;
const findingsShownPerPress = 200;

document.addEventListener("DOMContentLoaded", () => {
  const $ = (id) => document.getElementById(id);
  const input = $("page-file");
  const dropZone = $("drop-zone");
  const convertButton = $("convert");
  // The chosen file and what it was when chosen: the worker refuses it if it
  // is no longer that. `choice` tells the worker which choice a 変換 is for.
  let chosen = null;
  let choices = 0;
  // Made once the page knows it can run (below).
  let worker = null;
  let downloadUrl = null;
  let busy = false;
  let ready = false;
  // What the run left out, as the worker hands it over: one text, its lines
  // apart by NUL (which no line holds), so that a list of tens of thousands
  // crosses to the page as one string instead of as many.
  let findings = "";
  let findingsCount = 0;
  let findingsShown = 0;
  let findingsNext = 0;
  // Which run's outcome the page shows: choosing another file while a run
  // goes on makes that run's outcome stale.
  let current = 0;

  const updateButton = () => {
    convertButton.disabled = !chosen || busy || !ready;
  };

  // A start-up or hosting failure: it stays, whatever is chosen after it.
  const showStartup = (message) => {
    ready = false;
    busy = false;
    $("startup").textContent = message;
    $("startup").hidden = false;
    updateButton();
  };

  const clearOutcome = () => {
    for (const id of ["done", "save", "error", "findings-box"]) $(id).hidden = true;
    $("status").textContent = "";
    $("copied").textContent = "";
    $("findings").replaceChildren();
    findings = "";
    findingsCount = 0;
    findingsShown = 0;
    findingsNext = 0;
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    $("download").removeAttribute("href");
  };

  const showDropNote = (message) => {
    $("drop-note").textContent = message;
    $("drop-note").hidden = !message;
  };

  const choose = (file) => {
    chosen = { file, size: file.size, lastModified: file.lastModified, choice: ++choices };
    ++current;
    // The worker reads the file while the person goes to 変換.
    if (worker) worker.postMessage({ type: "choose", ...chosen });
    $("chosen").textContent = file.name;
    showDropNote("");
    clearOutcome();
    updateButton();
  };

  const showMoreFindings = () => {
    const end = Math.min(findingsCount, findingsShown + (findingsShown ? findingsShownPerPress : findingsShownFirst));
    const items = [];
    for (; findingsShown < end; ++findingsShown) {
      const stop = findings.indexOf("\0", findingsNext);
      const item = document.createElement("li");
      item.textContent = findings.slice(findingsNext, stop < 0 ? findings.length : stop);
      items.push(item);
      findingsNext = stop < 0 ? findings.length : stop + 1;
    }
    $("findings").append(...items);
    const rest = findingsCount - findingsShown;
    $("findings-more").textContent = pageText.moreFindings(rest);
    $("findings-more").hidden = rest === 0;
    $("show-more").textContent = pageText.showMore(Math.min(rest, findingsShownPerPress));
    $("show-more").hidden = rest === 0;
  };

  const copyFindings = async () => {
    const text = findings.replaceAll("\0", "\n") + "\n";
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // No clipboard API (a page served over plain HTTP from another
      // machine): the older way, through a selection.
      const area = document.createElement("textarea");
      area.value = text;
      area.setAttribute("readonly", "");
      area.style.position = "fixed";
      area.style.opacity = "0";
      document.body.append(area);
      area.select();
      const copied = document.execCommand("copy");
      area.remove();
      if (!copied) {
        $("copied").textContent = pageText.copyFailed;
        return;
      }
    }
    $("copied").textContent = pageText.copied;
  };

  // The input is hidden; 参照(B)... is a button of its own, reached by Tab and
  // by screen readers, that opens the chooser.
  $("browse").addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    if (input.files.length === 1) choose(input.files[0]);
    // Emptied, so that the same file chosen again (edited since) is taken
    // anew: the browser fires no change for an unchanged choice.
    input.value = "";
  });

  dropZone.addEventListener("dragover", (event) => {
    event.preventDefault();
    dropZone.classList.add("over");
  });
  dropZone.addEventListener("dragleave", () => dropZone.classList.remove("over"));
  dropZone.addEventListener("drop", (event) => {
    event.preventDefault();
    dropZone.classList.remove("over");
    const files = event.dataTransfer.files;
    if (files.length > 1) return showDropNote(pageText.droppedSeveral(files.length));
    if (files.length === 0) return showDropNote(pageText.droppedNothing);
    // A folder comes as a File too; only its entry tells it apart.
    const item = [...event.dataTransfer.items].find((i) => i.kind === "file");
    const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
    if (entry && entry.isDirectory) return showDropNote(pageText.droppedFolder);
    choose(files[0]);
  });
  // A file dropped beside the zone is not opened by the browser instead.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());

  $("show-more").addEventListener("click", showMoreFindings);
  $("copy-findings").addEventListener("click", copyFindings);

  convertButton.addEventListener("click", () => {
    if (!chosen || busy || !ready) return;
    busy = true;
    clearOutcome();
    updateButton();
    worker.postMessage({ type: "convert", ...chosen, run: ++current });
  });

  const showOutcome = (reply) => {
    if (reply.type === "done") {
      downloadUrl = URL.createObjectURL(reply.data);
      $("download").href = downloadUrl;
      $("done").hidden = false;
      $("save").hidden = false;
    } else {
      // A failed run shows its error alone: 完了です above it would read as
      // "done, and failed".
      $("error").textContent = reply.message;
      $("error").hidden = false;
    }
    findings = reply.findings;
    findingsCount = reply.findingCount;
    if (findingsCount > 0) {
      $("findings-heading").textContent = reply.heading;
      showMoreFindings();
      $("findings-box").hidden = false;
    }
    // The live region says what happened in one line; the list is read
    // only by whoever goes to it.
    $("status").textContent =
      reply.type !== "done"
        ? pageText.statusFailed
        : findingsCount > 0
          ? pageText.statusDoneWithFindings(reply.heading, findingsCount)
          : pageText.statusDone;
    // The focus goes where the person goes next: the download, or the error.
    (reply.type === "done" ? $("download") : $("error")).focus();
  };

  const onReply = (event) => {
    const reply = event.data;
    if (reply.type === "ready") {
      ready = true;
      updateButton();
      return;
    }
    if (reply.type === "broken") {
      showStartup(
        reply.what === "worker"
          ? pageText.workerMissing
          : reply.what === "refused"
            ? pageText.moduleRefused
            : reply.what === "broken"
              ? pageText.moduleBroken
              : pageText.moduleMissing(reply.name),
      );
      return;
    }
    busy = false;
    updateButton();
    if (reply.run === current) showOutcome(reply);
  };

  // Browsers start no worker and load no module from a page opened from the
  // disk: say so, with the way to serve it, instead of a page that never
  // converts.
  if (location.protocol === "file:") {
    showStartup(pageText.servedFromDisk);
    return;
  }

  // Started at once: the module is loaded with the page, so that the page
  // converts offline once it is open. The worker is made from a blob: URL so
  // that it runs under this page's Content-Security-Policy; it loads its
  // scripts from the page's folder.
  const folder = new URL(".", location.href).href;
  const bootstrap =
    `self.qelPageBase = ${JSON.stringify(folder)};\n` +
    "try { importScripts(self.qelPageBase + 'page_text.js', self.qelPageBase + 'worker.js'); }\n" +
    "catch (error) { postMessage({ type: 'broken', what: 'worker' }); }\n";
  const bootstrapUrl = URL.createObjectURL(new Blob([bootstrap], { type: "text/javascript" }));
  try {
    worker = new Worker(bootstrapUrl);
  } catch {
    showStartup(pageText.noWorkers);
    return;
  }
  worker.onmessage = onReply;
  worker.onerror = (event) => {
    event.preventDefault();
    showStartup(ready ? pageText.workerBroken : pageText.noWorkers);
  };
});
