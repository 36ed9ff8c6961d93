#pragma once
// The failures of a run as the user reads them. {0} is the file's path as
// shown; a reason from the system, or one of the reasons below, follows in
// parentheses (see with_reason).

#include <string>
#include <string_view>

#include "sentence.h"

namespace qel::text::errors {

inline constexpr Sentence kCannotCreateFile{"cannot create file {0}",
                                            "ファイル {0} を作成できません"};
inline constexpr Sentence kListIndexOutOfRange{"list index out of range ({0})",
                                               "リストのインデックスが範囲を超えています ({0})"};
inline constexpr Sentence kCannotWriteFile{"cannot write file {0}",
                                           "ファイル {0} に書き込めません"};
inline constexpr Sentence kCannotReadFile{"cannot read file {0}", "ファイル {0} を読み込めません"};
inline constexpr Sentence kFileTooLarge{"file {0} is too large (limit {1} bytes)",
                                        "ファイル {0} は大きすぎます (上限 {1} バイト)"};
inline constexpr Sentence kPageFileIsOutput{
    "cannot read file {0} (it is a file the conversion creates or replaces)",
    "ファイル {0} を読み込めません (変換で作成または置き換えるファイルと同じです)"};
inline constexpr Sentence kConversionStopped{"conversion stopped (signal {0})",
                                             "変換を中断しました (シグナル {0})"};
// What `check` and `dump` say when stopped: neither converts anything.
inline constexpr Sentence kCheckStopped{"check stopped (signal {0})",
                                        "確認を中断しました (シグナル {0})"};
inline constexpr Sentence kDumpStopped{"dump stopped (signal {0})",
                                       "表示を中断しました (シグナル {0})"};
inline constexpr Sentence kOutOfMemory{"out of memory", "メモリが足りません"};
// {0}: the data file's path, {1}: what is wrong with it.
inline constexpr Sentence kDamagedDataFile{"{0}: {1}", "{0}: {1}"};

// Reasons of our own, where the system gives none.
inline constexpr Sentence kFileChanged{"the file changed while it was read",
                                       "読み込み中にファイルが変更されました"};
inline constexpr Sentence kFileTimesChanged{"the file's times changed while it was read",
                                            "読み込み中にファイルの日時が変更されました"};
inline constexpr Sentence kFilePermissionsChanged{
    "the file's permissions changed while it was read",
    "読み込み中にファイルのアクセス権が変更されました"};
inline constexpr Sentence kFileBeingWritten{"another program is writing it",
                                            "別のプログラムが書き込み中です"};
inline constexpr Sentence kFileOpenedForWriting{
    "another program opened the file for writing while it was read",
    "読み込み中に別のプログラムがファイルを書き込み用に開きました"};
inline constexpr Sentence kNotARegularFile{"not a regular file", "通常のファイルではありません"};

// The message with its reason, if any, in parentheses.
std::string with_reason(std::string message, std::string_view reason);

// The rule of the window's error box, which the page follows: a full stop is
// added when the message's last character sorts after '.' as bytes do (a
// Japanese ending gets one, ')' does not).
std::string with_full_stop(std::string message);

}  // namespace qel::text::errors
