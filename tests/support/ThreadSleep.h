#pragma once

// Where another thread of this process sleeps, as /proc shows it.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <thread>

namespace testsupport {

// Waits (ten seconds at most) until `thread` sleeps in one of the system calls `calls`;
// false if it never does. A thread started to wake a loop waits for this first: without
// it the loop may find the work already there and never sleep at all (under
// ThreadSanitizer a new thread runs before its creator goes on).
inline bool waitUntilThreadSleepsIn(pid_t thread, std::initializer_list<long> calls)
{
    const std::string task = "/proc/self/task/" + std::to_string(thread);
    auto callNow = [&] {
        std::ifstream info(task + "/syscall");
        long call = -1;
        return info >> call ? call : -1; // "running" reads as none
    };
    auto sleeping = [&] {
        std::ifstream info(task + "/stat");
        std::string line;
        std::getline(info, line);
        size_t name = line.rfind(')'); // the state follows the command name
        return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        // The same call before and after a sleeping state: that call is what it sleeps in
        // (a look that does not wait, preempted, shows a runnable state instead).
        long call = callNow();
        if (std::ranges::find(calls, call) != calls.end() && sleeping() && callNow() == call)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace testsupport
