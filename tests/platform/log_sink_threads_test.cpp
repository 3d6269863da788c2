// The log sink written from several threads at once: every message arrives whole, and a listener is called only on
// its own thread (run under ThreadSanitizer too).
#include "logsink/captured_log.h"
#include "logsink/log.h"
#include "tests/support/captured_streams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

LOG_DEFINE_CATEGORY(Sensor)

constexpr int kThreads = 4;
constexpr int kLines = 1000;

// Every thread writes kLines messages, each put together from several pieces, half of them to each stream.
void writeFromThreads()
{
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    std::atomic<int> started{0};
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t, &started]
            {
                // All start together, so that their messages really meet.
                ++started;
                while (started.load() < kThreads)
                {
                    std::this_thread::yield();
                }
                for (int i = 0; i < kLines; ++i)
                {
                    if (i % 2 == 0)
                    {
                        LOG(Sensor, Info) << "thread " << t << " line " << i << ": "
                                          << std::string(40, static_cast<char>('a' + t)) << '\n';
                    }
                    else
                    {
                        LOG(Sensor, Error) << "thread " << t << " line " << i << ": "
                                           << std::string(40, static_cast<char>('a' + t)) << '\n';
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
}

// Checks that aText is made of whole lines only, each thread's in the order written; returns the count of lines.
int checkWholeLines(const std::string& aText)
{
    std::istringstream lines(aText);
    std::string line;
    std::map<int, int> last;
    int count = 0;
    while (std::getline(lines, line))
    {
        int thread = -1;
        int index = -1;
        EXPECT_EQ(std::sscanf(line.c_str(), "thread %d line %d: ", &thread, &index), 2) << line;
        const std::string prefix = "thread " + std::to_string(thread) + " line " + std::to_string(index) + ": ";
        EXPECT_EQ(line, prefix + std::string(40, static_cast<char>('a' + thread)));
        if (last.count(thread) != 0)
        {
            EXPECT_GT(index, last[thread]) << line;
        }
        last[thread] = index;
        ++count;
    }
    return count;
}

TEST(tcLogSinkThreadsTest, CapturedMessagesFromSeveralThreadsAreNeverTorn)
{
    platform::tcCapturedLog log;
    writeFromThreads();
    EXPECT_EQ(checkWholeLines(log.text()), kThreads * kLines);
    EXPECT_EQ(checkWholeLines(log.text(platform::teLogStream::eeStdout)), kThreads * kLines / 2);
}

TEST(tcLogSinkThreadsTest, StreamLinesFromSeveralThreadsAreNeverTorn)
{
    tcCapturedStreams streams;
    writeFromThreads();
    streams.finish();
    EXPECT_EQ(checkWholeLines(streams.out()), kThreads * kLines / 2);
    EXPECT_EQ(checkWholeLines(streams.err()), kThreads * kLines / 2);
}

TEST(tcLogSinkThreadsTest, CapturesComingAndGoingWhileOthersLogLoseNothing)
{
    platform::tcCapturedLog outer;
    std::thread capturing(
        []
        {
            for (int i = 0; i < 200; ++i)
            {
                platform::tcCapturedLog inner(platform::teLogStream::eeStderr);
            }
        });
    writeFromThreads();
    capturing.join();
    // Error lines taken by a short-lived inner capture are its own; every output line reaches the outer capture.
    EXPECT_EQ(checkWholeLines(outer.text(platform::teLogStream::eeStdout)), kThreads * kLines / 2);
    checkWholeLines(outer.text(platform::teLogStream::eeStderr));
}

TEST(tcLogSinkThreadsTest, AListenerHearsOtherThreadsMessagesWithItsOwnThreadsNext)
{
    platform::tcCapturedLog* listening = nullptr;
    std::vector<std::string> heard;
    const std::thread::id owner = std::this_thread::get_id();
    platform::tcCapturedLog log(
        [&]
        {
            EXPECT_EQ(std::this_thread::get_id(), owner);
            for (const platform::tsLogRecord& record : listening->takeRecords())
            {
                heard.push_back(record.text);
            }
        });
    listening = &log;
    std::thread([] { LOG(Sensor, Info) << "edge delivered\n"; }).join();
    EXPECT_TRUE(heard.empty()) << "the other thread called no listener";
    LOG(Sensor, Info) << "next\n";
    EXPECT_EQ(heard, (std::vector<std::string>{"edge delivered\n", "next\n"}));
}

}  // namespace
