#include "conversion_error.h"

namespace qel {
namespace {

std::string with_reason(std::string message, const std::string& reason) {
    if (!reason.empty()) message += " (" + reason + ")";
    return message;
}

}  // namespace

CannotCreateFile::CannotCreateFile(const std::string& path)
    : ConversionError("ファイル " + path + " を作成できません") {}

ListIndexOutOfRange::ListIndexOutOfRange(int index)
    : ConversionError("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")") {}

CannotWriteFile::CannotWriteFile(const std::string& path, const std::string& reason)
    : ConversionError(with_reason("ファイル " + path + " に書き込めません", reason)) {}

CannotReadFile::CannotReadFile(const std::string& path, const std::string& reason)
    : ConversionError(with_reason("ファイル " + path + " を読み込めません", reason)) {}

FileTooLarge::FileTooLarge(const std::string& path, std::uint64_t limit)
    : ConversionError("ファイル " + path + " は大きすぎます (上限 " + std::to_string(limit) +
                      " バイト)") {}

PageFileIsOutput::PageFileIsOutput(const std::string& path)
    : ConversionError("ファイル " + path +
                      " を読み込めません (変換で作成または置き換えるファイルと同じです)") {}

RunInterrupted::RunInterrupted(int signal)
    : ConversionError("変換を中断しました (シグナル " + std::to_string(signal) + ")"),
      signal_(signal) {}

OutOfMemory::OutOfMemory() : ConversionError("メモリが足りません") {}

}  // namespace qel
