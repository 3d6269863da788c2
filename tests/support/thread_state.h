// Threads in tests: whether another thread is blocked in the kernel, and an action run until it blocks or ends.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

// Whether a thread of this process is asleep in the kernel (on a lock, in a wait): the state after the command
// name in /proc/self/task/<id>/stat is S or D. Without that file (an emulator's /proc) it cannot tell and answers
// yes rather than keep its caller waiting for ever.
inline bool threadAsleep(long aThread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(aThread) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
    {
        return true;
    }
    // The command name is in parentheses and may hold spaces and parentheses: the state follows the last ')'.
    const std::size_t nameEnd = line.rfind(')');
    const char state = nameEnd != std::string::npos && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
    return state == 'S' || state == 'D';
}

// Runs aAction on a thread of its own and returns once it has ended or is asleep (waiting, say, for a lock that
// the caller holds); the future gives its result, and whether it is ready tells which of the two it was.
template <typename tResult>
std::future<tResult> runUntilAsleepOrDone(std::function<tResult()> aAction)
{
    const auto thread = std::make_shared<std::atomic<long>>(0);
    std::future<tResult> result = std::async(std::launch::async,
                                             [thread, aAction]
                                             {
                                                 *thread = syscall(SYS_gettid);
                                                 return aAction();
                                             });
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           !(thread->load() != 0 && threadAsleep(thread->load())))
    {
        std::this_thread::yield();
    }
    return result;
}

// Whether a future's result is there already.
template <typename tResult>
bool ready(const std::future<tResult>& aResult)
{
    return aResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
