// How long the box of what a run left out takes to be on the screen with a
// long list, from the moment 完了です is closed, and how long the window's
// thread leaves a message unanswered meanwhile.
//   findings-box-bench.exe [LINES] [ROUNDS]
// Prints, per round, the milliseconds until the box shows all of its text
// and the longest wait for an answer to a message sent from another thread.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "findings_dialog.h"
#include "message_boxes.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point started;
std::size_t expected_length = 0;
double shown_ms = -1;

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Timers come only when nothing else is queued: the box has been painted.
void CALLBACK look_for_box(HWND, UINT, UINT_PTR, DWORD) {
    const HWND box = FindWindowW(qel::window::kFindingsClass, nullptr);
    if (!box || !IsWindowVisible(box) || shown_ms >= 0) return;
    const HWND edit = FindWindowExW(box, nullptr, qel::window::kTextViewClass, nullptr);
    if (!edit || static_cast<std::size_t>(GetWindowTextLengthW(edit)) != expected_length) return;
    shown_ms = ms_since(started);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int lines_wanted = argc > 1 ? std::atoi(argv[1]) : 53000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::vector<std::wstring> lines;
    for (int n = 0; n < lines_wanted; ++n) {
        lines.push_back(L"Page" + std::to_wstring(n / 1071) + L"Button" +
                        std::to_wstring(n / 21 % 51) + L": キー Caption（値 " +
                        std::to_wstring(n % 21) +
                        L"）の値は読まれません（前のキーが同じ名前です）");
    }
    expected_length = std::wstring(L"一部の項目が変換されませんでした。").size();
    for (const auto& line : lines) expected_length += 2 + line.size();

    const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       100, 100, 330, 240, nullptr, nullptr, nullptr, nullptr);
    qel::window::SystemMessageBoxes boxes(L"bench", nullptr);
    for (int round = 0; round < rounds; ++round) {
        std::atomic<bool> done{false};
        std::atomic<double> longest_wait{0};
        std::atomic<bool> asked_last{false};
        std::thread asker([&] {
            while (!done) {
                const auto asked = Clock::now();
                DWORD_PTR ignored = 0;
                SendMessageTimeoutW(owner, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
                longest_wait = std::max(longest_wait.load(), ms_since(asked));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            asked_last = true;
        });
        shown_ms = -1;
        const UINT_PTR timer = SetTimer(nullptr, 0, 1, look_for_box);
        started = Clock::now();
        boxes.findings(owner, lines);
        KillTimer(nullptr, timer);
        done = true;
        // The asker may be waiting for this thread's answer.
        while (!asked_last) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            Sleep(1);
        }
        asker.join();
        std::printf("%d lines: on the screen after %.0f ms, longest unanswered %.0f ms\n",
                    lines_wanted, shown_ms, longest_wait.load());
        if (shown_ms < 0) return 1;
    }
    DestroyWindow(owner);
    return 0;
}
