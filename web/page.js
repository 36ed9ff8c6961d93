// The page: a page file chosen or dropped, 変換, then qel.dat to save, or the
// run's own message. The conversion runs in worker.js.
"use strict";

document.addEventListener("DOMContentLoaded", () => {
  const $ = (id) => document.getElementById(id);
  const input = $("page-file");
  const dropZone = $("drop-zone");
  const convertButton = $("convert");
  let chosen = null;
  let downloadUrl = null;
  let busy = false;
  let ready = false;
  // Which run's outcome the page shows: choosing another file while a run
  // goes on makes that run's outcome stale.
  let current = 0;

  // Started at once: the module is loaded with the page, so that the page
  // converts offline once it is open.
  const worker = new Worker("worker.js");

  const updateButton = () => {
    convertButton.disabled = !chosen || busy || !ready;
  };

  const clearOutcome = () => {
    for (const id of ["done", "save", "error", "findings-box"]) $(id).hidden = true;
    $("findings").replaceChildren();
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
    $("download").removeAttribute("href");
  };

  const choose = (file) => {
    if (!file) return;
    chosen = file;
    ++current;
    $("chosen").textContent = file.name;
    clearOutcome();
    updateButton();
  };

  const showError = (message) => {
    $("error").textContent = message;
    $("error").hidden = false;
  };

  input.addEventListener("change", () => choose(input.files[0]));

  dropZone.addEventListener("dragover", (event) => {
    event.preventDefault();
    dropZone.classList.add("over");
  });
  dropZone.addEventListener("dragleave", () => dropZone.classList.remove("over"));
  dropZone.addEventListener("drop", (event) => {
    event.preventDefault();
    dropZone.classList.remove("over");
    choose(event.dataTransfer.files[0]);
  });
  // A file dropped beside the zone is not opened by the browser instead.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());

  convertButton.addEventListener("click", () => {
    if (!chosen || busy) return;
    busy = true;
    clearOutcome();
    updateButton();
    worker.postMessage({ file: chosen, run: ++current });
  });

  worker.onmessage = (event) => {
    const reply = event.data;
    if (reply.type === "ready") {
      ready = true;
      updateButton();
      return;
    }
    if (reply.type === "broken") {
      showError(reply.message);
      return;
    }
    busy = false;
    updateButton();
    if (reply.run !== current) return;
    // As in the window, every run closes with 完了です; a failed one then
    // shows its error.
    $("done").hidden = false;
    if (reply.type === "done") {
      downloadUrl = URL.createObjectURL(new Blob([reply.data], { type: "application/octet-stream" }));
      $("download").href = downloadUrl;
      $("save").hidden = false;
    } else {
      showError(reply.message);
    }
    for (const line of reply.findings) {
      const item = document.createElement("li");
      item.textContent = line;
      $("findings").append(item);
    }
    $("findings-box").hidden = reply.findings.length === 0;
  };
  worker.onerror = (event) => showError(event.message || String(event));
});
