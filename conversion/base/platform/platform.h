#pragma once
// The few operating-system services the conversion needs. This folder is the
// base library's own: no other target has it on its include path, so the rest
// of the program reaches these calls only through the base's public headers
// (program_paths.h, included here for the implementations).

#include <cstddef>
#include <functional>
#include <thread>

#include "program_paths.h"

namespace qel::platform {

// A hint that a large buffer about to be filled once should be backed by
// large pages where the system has them: first touches of fresh memory cost
// more than the copying on some machines.
void prefer_large_pages(void* buffer, std::size_t bytes) noexcept;
// The size of those large pages, 0 where a program cannot ask for them.
std::size_t large_page_bytes() noexcept;

// A thread that never takes a signal: a stop asked for by a signal is then
// always taken by the thread that reads the page file, which looks for it
// before each read. Throws std::system_error when no thread can be started.
std::thread start_thread_without_signals(std::function<void()> body);

}  // namespace qel::platform
