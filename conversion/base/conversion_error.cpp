/*
 * Builds the conversion's errors from a sentence, its arguments and a reason, kept apart so that
 * the message can be worded again in another language. worded() serves both the constructor, which
 * fixes what() in Japanese, and message(), which takes the language asked for. The derived errors
 * choose the sentence and turn their values into text arguments.
 */
#include "conversion_error.h"

#include <iterator>
#include <string_view>

namespace qel {
namespace {

std::string worded(const text::Sentence& sentence, const std::vector<std::string>& args,
                   const Reason& reason, text::Language language) {
    // Sentences take at most a few arguments.
    std::string_view a[3];
    // Missing arguments stay empty and those past the third are dropped.
    for (std::size_t i = 0; i < args.size() && i < std::size(a); ++i) a[i] = args[i];
    return text::errors::with_reason(text::say(sentence, language, {a[0], a[1], a[2]}),
                                     reason.in(language));
}

}  // namespace

// The system's own text is returned as it is, whatever the language.
std::string Reason::in(text::Language language) const {
    return ours_ != nullptr ? text::say(*ours_, language) : system_text_;
}

// The base is built before the members, so worded() reads args and reason before they are moved
// from. Only the sentence's address is kept: it must outlive the error.
ConversionError::ConversionError(const text::Sentence& sentence, std::vector<std::string> args,
                                 Reason reason)
    : std::runtime_error(worded(sentence, args, reason, text::Language::Japanese)),
      sentence_(&sentence),
      args_(std::move(args)),
      reason_(std::move(reason)) {}

std::string ConversionError::message(text::Language language) const {
    return worded(*sentence_, args_, reason_, language);
}

CannotCreateFile::CannotCreateFile(const std::string& path)
    : ConversionError(text::errors::kCannotCreateFile, {path}) {}

ListIndexOutOfRange::ListIndexOutOfRange(int index)
    : ConversionError(text::errors::kListIndexOutOfRange, {std::to_string(index)}) {}

CannotWriteFile::CannotWriteFile(const std::string& path, Reason reason)
    : ConversionError(text::errors::kCannotWriteFile, {path}, std::move(reason)) {}

CannotReadFile::CannotReadFile(const std::string& path, Reason reason)
    : ConversionError(text::errors::kCannotReadFile, {path}, std::move(reason)) {}

FileTooLarge::FileTooLarge(const std::string& path, std::uint64_t limit)
    : ConversionError(text::errors::kFileTooLarge, {path, std::to_string(limit)}) {}

PageFileIsOutput::PageFileIsOutput(const std::string& path)
    : ConversionError(text::errors::kPageFileIsOutput, {path}) {}

RunInterrupted::RunInterrupted(int signal)
    : ConversionError(text::errors::kConversionStopped, {std::to_string(signal)}),
      signal_(signal) {}

OutOfMemory::OutOfMemory() : ConversionError(text::errors::kOutOfMemory, {}) {}

}  // namespace qel
