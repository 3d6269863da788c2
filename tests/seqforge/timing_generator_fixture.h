// Test support of the timing-generator driver: an emulated core behind the driver, captured output, the expected
// bus traffic and the messages the driver prints, built from named values.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "seqforge/microcode.h"
#include "seqforge/timing_generator.h"
#include "tests/seqforge/default_record.h"
#include "tests/seqforge/emulated_timing_core.h"
#include "tests/seqforge/output_test_support.h"
#include "tests/seqforge/timing_core_map.h"
#include "tests/support/captured_streams.h"

namespace timing_test
{

namespace reg = timing_core_map;

using Access = tsBusAccess;
constexpr auto R = tsBusAccess::eeRead;
constexpr auto W = tsBusAccess::eeWrite;

// The emulated core's RAM unless a test asks for another size.
constexpr std::uint32_t kRamWords = 512;
// What a command is given as the core's address: where the emulated core's registers lie.
constexpr std::uint32_t kCoreAddress = tcEmulatedTimingCore::kAddress;
// The program words of the record most tests load, and the jump addresses it names Addr1 to Addr4.
constexpr std::uint32_t kRecordWords = 20;
constexpr std::array<std::uint32_t, 4> kRecordAddresses = {1, 7, 0x21, 4000000000u};
// The most a compiled timing file may hold, in bytes.
constexpr std::uint32_t kRecordLimitBytes = 64 * 1024 * 1024;

struct tsOutput
{
    std::string out;
    std::string err;
};

// Runs aAction with standard output and standard error captured.
template <typename F>
tsOutput Capture(F&& aAction)
{
    tcCapturedStreams streams;
    std::forward<F>(aAction)();
    streams.finish();
    return {streams.out(), streams.err()};
}

inline std::string RepeatLine(std::uint32_t aAddress, std::uint32_t aPayload, std::uint32_t aCount)
{
    char line[128];
    std::snprintf(line, sizeof line, "MicroCode : Addr 0x%04X : Pyld 0x%04X : REPEAT %u\n",
                  static_cast<unsigned>(aAddress), static_cast<unsigned>(aPayload), static_cast<unsigned>(aCount));
    return line;
}

// REPEAT words whose payload and count differ per address, so a word out of place shows.
inline std::vector<std::uint32_t> RepeatProgram(std::uint32_t aWords)
{
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < aWords; ++i)
    {
        words.push_back(microcode::composeWord(REPEAT, 0, static_cast<std::int32_t>(i + 1), 0x100 + i));
    }
    return words;
}

inline std::string RepeatListing(std::uint32_t aWords)
{
    std::string listing;
    for (std::uint32_t i = 0; i < aWords; ++i)
    {
        listing += RepeatLine(i, 0x100 + i, i + 1);
    }
    return listing;
}

inline std::string IllegalOpcodeLine(std::uint32_t aOffset, std::uint32_t aWord)
{
    char line[80];
    std::snprintf(line, sizeof line, "DecodeMicroCode offset 0x%X has illegal opcode (0x%08X)\n",
                  static_cast<unsigned>(aOffset), static_cast<unsigned>(aWord));
    return line;
}

// What a load prints for the jump addresses of the record most tests load.
inline std::string RecordAddressNames()
{
    std::string names;
    for (size_t i = 0; i < kRecordAddresses.size(); ++i)
    {
        names += "address Addr" + std::to_string(i + 1) + " assigned to " + std::to_string(kRecordAddresses[i]) + "\n";
    }
    return names;
}

// The refusal of a program longer than the RAM, as the loader or the verifier (apCaller) prints it.
inline std::string LongerThanRamMessage(const char* apCaller, std::uint32_t aProgramLength, std::uint32_t aRamWords)
{
    return std::string(apCaller) + " program length " + std::to_string(aProgramLength) + " exceeds RAM size " +
           std::to_string(aRamWords) + "\n";
}

inline std::vector<Access> DataWrites(const std::vector<std::uint32_t>& aWords)
{
    std::vector<Access> writes;
    writes.reserve(aWords.size());
    for (std::uint32_t word : aWords)
    {
        writes.push_back({W, reg::kRamData, word});
    }
    return writes;
}

inline std::vector<Access> Concat(std::vector<Access> aFirst, const std::vector<Access>& aSecond)
{
    aFirst.insert(aFirst.end(), aSecond.begin(), aSecond.end());
    return aFirst;
}

inline std::string Describe(const std::vector<Access>& aAccesses)
{
    std::string text;
    for (const Access& access : aAccesses)
    {
        text += ToString(access) + " ";
    }
    return text;
}

// A driver on an emulated core of kRamWords words; every test ends without a fault on the core's bus.
class TimingGeneratorTest : public testing::Test
{
protected:
    explicit TimingGeneratorTest(std::uint32_t aRamWords = kRamWords)
        : core(aRamWords)
    {
    }

    // Constructs the driver and forgets the construction's traffic, so each test sees only its own.
    tcTimingGenerator& driver()
    {
        if (!mDriver)
        {
            mDriver = std::make_unique<tcTimingGenerator>(core.openWindow());
            core.clearAccesses();
        }
        return *mDriver;
    }

    void writeRecord(const tsDefaultRecord& aRecord) { WriteBytes(recordPath, EncodeDefaultRecord(aRecord)); }

    tsDefaultRecord twentyWordRecord() const
    {
        tsDefaultRecord record;
        record.program = RepeatProgram(kRecordWords);
        record.programLength = kRecordWords;
        record.addresses = kRecordAddresses;
        record.name = "twenty";
        return record;
    }

    void TearDown() override
    {
        mDriver.reset();
        for (const std::string& fault : core.faults())
        {
            ADD_FAILURE() << "bus fault: " << fault;
        }
    }

    tcEmulatedTimingCore core;
    output_test::tcScratchDir scratch;
    const std::string recordPath = scratch.path("record.ctf");

private:
    std::unique_ptr<tcTimingGenerator> mDriver;
};

}  // namespace timing_test
