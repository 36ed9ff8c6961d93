// Every sentence the page and its worker say on their own, in one place (the
// run's own messages and findings come from the module). Loaded by the page
// and by the worker.
"use strict";

// How the README tells to serve the page on one's own machine.
const serveCommand = "python3 -m http.server --bind 127.0.0.1 --directory dist/web 8000";

const pageText = {
  // Start-up and hosting: shown in #startup, which stays until the page is reloaded.
  servedFromDisk:
    "このページはファイルとして開いたため動きません。ブラウザはディスクから開いたページでは変換を行えないので、" +
    `ウェブサーバーから開いてください。たとえばこのフォルダーで「${serveCommand}」を実行し、` +
    "http://127.0.0.1:8000/ を開きます。",
  noWorkers: "このブラウザでは変換を行えません (Web Worker が使えないか、ページの設定で禁止されています)。",
  workerMissing:
    "変換の準備ができません: worker.js を読み込めませんでした。ページのファイルがすべて同じ場所に置かれているか確かめてください。",
  moduleMissing: (name) =>
    `変換の準備ができません: ${name} を読み込めませんでした。ページのファイルがすべて同じ場所に置かれているか確かめてください。`,
  moduleBroken:
    "変換の準備ができません: qelconv.wasm を実行できません。ファイルが壊れているか、このブラウザが古すぎます " +
    "(Chrome・Edge 91、Firefox 89、Safari 16.4 以降が必要です)。",
  moduleRefused:
    "変換の準備ができません: このサーバーのセキュリティ設定 (Content-Security-Policy) が WebAssembly の実行を許していません。" +
    "サーバーの設定で script-src に 'wasm-unsafe-eval' を許すか、ページのファイルを追加のヘッダーなしで公開してください。",
  workerBroken: "変換の準備ができません: 変換を行う Web Worker が止まりました。ページを読み込み直してください。",
  moduleFault: "変換の途中で変換モジュールが内部エラーで止まりました。ページを読み込み直してください。",

  // Reasons inside the run's own message ファイル <name> を読み込めません (<reason>).
  fileChanged: "選んだ後にファイルが変更、移動または削除されました。選び直してください",
  fileUnreadable: "ファイルが変更、移動または削除されたか、読み取りが許可されていません。選び直してください",

  // Drops that choose nothing.
  droppedFolder: "フォルダーは変換できません。pages.qpd のファイルをドロップしてください。",
  droppedSeveral: (count) => `${count} 個のファイルがドロップされました。pages.qpd を 1 つだけドロップしてください。`,
  droppedNothing: "ドロップされたものはファイルではありません。pages.qpd のファイルをドロップしてください。",

  // The outcome, as the live region tells it.
  statusDone: "完了です。qel.dat を保存できます。",
  // heading: the module's line above the findings, the window's own.
  statusDoneWithFindings: (heading, count) => `完了です。qel.dat を保存できます。${heading}（${count} 件）`,
  statusFailed: "変換できませんでした。",
  moreFindings: (count) => `ほか ${count} 件`,
  showMore: (count) => `さらに ${count} 件を表示`,
  copied: "一覧をコピーしました。",
  copyFailed: "コピーできませんでした。一覧を選択してコピーしてください。",
};

if (typeof module !== "undefined") module.exports = { pageText, serveCommand };
