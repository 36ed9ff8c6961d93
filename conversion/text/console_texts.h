/*
 * Keeps the English and Japanese wording of each message side by side in one constant Sentence.
 * Places are filled by number, not by their order in the text, which is why the page counts can
 * print {2} before {1}. The numbering belongs to each constant: {0} is a path in kConverted but a
 * byte count in kDataFile, so their argument lists are not interchangeable. Renumbering a place
 * means changing both wordings and whatever fills them.
 */
#pragma once
// What the console tool says besides findings and failures: its summaries,
// its help and its own errors. Numbers and paths fill the places.

#include "sentence.h"

namespace qel::text::console {

// convert: {0} the data file, {1} numbered pages, {2} all pages, {3} buttons, {4} bytes.
inline constexpr Sentence kConverted{"{0}: {2} pages (static + {1}), {3} buttons, {4} bytes",
                                     "{0}: ページ {2} 個 (固定 + {1})、ボタン {3} 個、{4} バイト"};
// check: the same counts, {3} buttons that a conversion would carry over.
inline constexpr Sentence kWouldConvert{
    "{0}: {2} pages (static + {1}), {3} buttons would be converted",
    "{0}: ページ {2} 個 (固定 + {1})、ボタン {3} 個が変換されます"};
// A tail for another line, not a sentence of its own: it opens with its separator, "; " or "。", so
// the text before it must end without a full stop, as kWouldConvert does in both languages.
inline constexpr Sentence kNothingLeftOut{"; nothing is left out",
                                          "。変換されない項目はありません"};
// dump: {0} bytes, {1} numbered pages, {2} all pages, {3} buttons.
inline constexpr Sentence kDataFile{"data file: {0} bytes, {2} pages (static + {1}), {3} buttons",
                                    "データファイル: {0} バイト、ページ {2} 個 (固定 + {1})、"
                                    "ボタン {3} 個"};

// The program's name is part of the text here and in the two messages below, so a prefix added
// when printing would show it twice.
inline constexpr Sentence kCannotWriteOutput{"qelconv-cli: cannot write to standard output",
                                             "qelconv-cli: 標準出力に書き込めません"};
// {0}: why (out of memory).
inline constexpr Sentence kNoReport{"qelconv-cli: no report of what was left out: {0}",
                                    "qelconv-cli: 変換されなかった項目を表示できません: {0}"};
// {0}: what the command line parser found wrong.
inline constexpr Sentence kUsageError{
    "qelconv-cli: {0}\n"
    "usage: qelconv-cli convert PAGEFILE [-o DIR] | check [--json] PAGEFILE"
    " | dump [--json] DATAFILE | --help | --version",
    "qelconv-cli: {0}\n"
    "使い方: qelconv-cli convert PAGEFILE [-o DIR] | check [--json] PAGEFILE"
    " | dump [--json] DATAFILE | --help | --version"};

// Help. {0}: the version.
inline constexpr Sentence kAbout{
    "qelconv-cli {0}: converts a 1.26 page file (pages.qpd) into the 2.0.2 data file qel.dat",
    "qelconv-cli {0}: 1.26 のページファイル (pages.qpd) を 2.0.2 のデータファイル qel.dat に"
    "変換します"};
// PAGEFILE and DIR stay untranslated because they refer to the words in the usage line of
// kUsageError; rename them in both places.
inline constexpr Sentence kConvertHelp{
    "Convert PAGEFILE into qel.dat in DIR (working files go there too)",
    "PAGEFILE を DIR の qel.dat に変換します (作業用のファイルも DIR に作られます)"};
inline constexpr Sentence kPageFileHelp{"the page file, normally pages.qpd (required)",
                                        "ページファイル、ふつうは pages.qpd (必須)"};
inline constexpr Sentence kOutputHelp{"folder for qel.dat (default: current folder)",
                                      "qel.dat を置くフォルダー (既定: カレントフォルダー)"};
inline constexpr Sentence kDumpHelp{"Show the pages and buttons of a data file",
                                    "データファイルのページとボタンを表示します"};
// The hex is what keeps a text exact: shift_jis_for_display spells the byte 0x01 as \x01 and
// leaves a backslash as it is, so that byte and the four typed characters look alike.
inline constexpr Sentence kDumpJsonHelp{"print JSON, texts also as exact hex",
                                        "JSON で表示します (テキストは 16 進数でも)"};
inline constexpr Sentence kDataFileHelp{"the data file, normally qel.dat (required)",
                                        "データファイル、ふつうは qel.dat (必須)"};
inline constexpr Sentence kCheckHelp{
    "Tell what converting PAGEFILE would carry over and leave out; writes nothing",
    "PAGEFILE を変換すると何が変換され何が変換されないかを表示します (何も書き込みません)"};
inline constexpr Sentence kCheckJsonHelp{"print one JSON object", "JSON で表示します"};
inline constexpr Sentence kHelpHelp{"Print this help message and exit",
                                    "このヘルプを表示して終了します"};
inline constexpr Sentence kVersionHelp{"Display program version information and exit",
                                       "バージョンを表示して終了します"};
inline constexpr Sentence kUsageLabel{"Usage", "使い方"};
inline constexpr Sentence kOptionsLabel{"OPTIONS", "オプション"};
inline constexpr Sentence kSubcommandsLabel{"SUBCOMMANDS", "サブコマンド"};

}  // namespace qel::text::console
