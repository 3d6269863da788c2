// Tests of the /dev/mem window of the timing-generator core, on the emulated board's /dev/mem through the seam:
// the core's registers lie in an FPGA region added for the test.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emulator/emulated_board.h"
#include "logsink/captured_log.h"
#include "seqforge/devmem_timing_core_window.h"
#include "tests/seqforge/timing_generator_fixture.h"

namespace
{

using namespace timing_test;

constexpr std::uint32_t kPage = static_cast<std::uint32_t>(emu::tcEmulatedSystem::kPageSize);
// The highest address whose registers all lie below 4 GiB.
constexpr std::uint32_t kTopCoreAddress = 0u - reg::kRegisters * reg::kRegisterBytes;

std::string AddressMessage(std::uint32_t aAddress, const char* apComplaint)
{
    char line[120];
    std::snprintf(line, sizeof line, "FPGA address 0x%08X %s\n", static_cast<unsigned>(aAddress), apComplaint);
    return line;
}

// The emulated board installed as the seam, with memory from the page of aAddress up to two pages past it and
// every register of the core at 0xFFFFFFFF.
class tcDevMemBoard
{
public:
    explicit tcDevMemBoard(std::uint32_t aAddress)
        : mBase(aAddress / kPage * kPage)
    {
        board.fpga().addRegion(mBase, (aAddress - mBase) + 2 * kPage);
        for (std::uint32_t r = 0; r < reg::kRegisters; ++r)
        {
            board.fpga().write32(aAddress + reg::OffsetOf(r), 0xFFFFFFFF);
        }
    }

    emu::tcEmulatedBoard board;

private:
    std::uint64_t mBase;
    platform::tcInstalledSystem mInstalled{board};
};

TEST(DevMemWindow, RegistersLieAtTheCoreAddressWhereverItFallsInAPage)
{
    // Aligned, inside a page, with the RAM-size register on the page after the core's address, and above 2 GiB.
    for (const std::uint32_t address : {kPage, kPage + 0x100, 2 * kPage - 8, 0x80000000u + 0x100})
    {
        SCOPED_TRACE(address);
        tcDevMemBoard memory(address);
        emu::tcFpgaSpace& fpga = memory.board.fpga();
        fpga.write32(address + reg::OffsetOf(reg::kRamSize), kRamWords);
        {
            tcTimingGenerator generator(std::make_unique<tcDevMemTimingCoreWindow>(address));
            ASSERT_TRUE(generator.IsUsable());
            EXPECT_EQ(generator.GetRamSize(), kRamWords);
            generator.SetJumpAddress(1, 0x155);
            generator.WriteControl(0x12345678);
        }
        EXPECT_EQ(fpga.read32(address + reg::OffsetOf(reg::kReset)), 0u);
        EXPECT_EQ(fpga.read32(address + reg::OffsetOf(reg::kJumpTable)), 0x9155u);
        EXPECT_EQ(fpga.read32(address + reg::OffsetOf(reg::kControl)), 0x12345678u);
        EXPECT_EQ(fpga.read32(address + reg::OffsetOf(reg::kUnused)), 0xFFFFFFFFu);
        // One read-write mapping from the page boundary over whole pages, unmapped again, and /dev/mem closed.
        ASSERT_EQ(fpga.mapCalls().size(), 1u);
        const std::uint32_t pageOffset = address % kPage;
        EXPECT_EQ(fpga.mapCalls()[0].offset, address - pageOffset);
        EXPECT_EQ(fpga.mapCalls()[0].length,
                  (pageOffset + reg::kRegisters * reg::kRegisterBytes + kPage - 1) / kPage * kPage);
        EXPECT_TRUE(fpga.mappings().empty());
        EXPECT_EQ(memory.board.openDescriptors(), 0);
        EXPECT_TRUE(memory.board.violations().empty());
    }
}

TEST(DevMemWindow, FailuresToOpenOrMapLeaveAnUnusableDriver)
{
    const char* const misaligned = "is not on a 32-bit register boundary";
    const char* const noRoom = "leaves no room for the core's registers below 4 GiB";
    struct tsCase
    {
        const char* name;
        std::uint32_t address;
        emu::teCall failing;
        int error;  // 0: nothing is made to fail
        std::string err;
        bool opens;  // whether /dev/mem is opened at all
    };
    const tsCase cases[] = {
        {"no /dev/mem", 0x1000, emu::teCall::eeOpen, ENOENT, "/dev/mem: No such file or directory\n", true},
        {"mmap refused", 0x1000, emu::teCall::eeMmap, ENODEV,
         "mmap: No such device\ntcCoreWindow: 0x1000, 4096 bytes of /dev/mem not mapped\n", true},
        {"misaligned", 0x1002, emu::teCall::eeOpen, 0, AddressMessage(0x1002, misaligned), false},
        // The registers of a core this close to the top would lie past the 32-bit address space.
        {"past 4 GiB", 0xFFFFFFF0, emu::teCall::eeOpen, 0, AddressMessage(0xFFFFFFF0, noRoom), false},
        {"one register past 4 GiB", kTopCoreAddress + reg::kRegisterBytes, emu::teCall::eeOpen, 0,
         AddressMessage(kTopCoreAddress + reg::kRegisterBytes, noRoom), false},
        // Its registers end at 4 GiB exactly: it is mapped, and nothing answers there.
        {"at the top, nothing there", kTopCoreAddress, emu::teCall::eeOpen, 0,
         "mmap: No such device or address\ntcCoreWindow: 0xfffff000, 4096 bytes of /dev/mem not mapped\n", true},
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        emu::tcEmulatedBoard board;
        const platform::tcInstalledSystem installed(board);
        if (c.error != 0)
        {
            board.failCall(c.failing, "/dev/mem", c.error);
        }
        std::unique_ptr<tcTimingGenerator> generator;
        const tsOutput output = Capture(
            [&]
            {
                generator = std::make_unique<tcTimingGenerator>(std::make_unique<tcDevMemTimingCoreWindow>(c.address));
            });
        EXPECT_EQ(output.err, c.err);
        EXPECT_FALSE(generator->IsUsable());
        EXPECT_EQ(generator->GetRamSize(), 0u);
        EXPECT_EQ(board.callLog().empty(), !c.opens);
        EXPECT_EQ(board.openDescriptors(), 0);
        EXPECT_TRUE(board.violations().empty());
    }
}

TEST(DevMemWindow, AFailedMappingIsLoggedUnderTheTimingCoresOwnCategory)
{
    emu::tcEmulatedBoard board;
    const platform::tcInstalledSystem installed(board);
    board.failCall(emu::teCall::eeMmap, "/dev/mem", ENODEV);
    const platform::tcCapturedLog log;
    const tcDevMemTimingCoreWindow window(0x1000);
    const std::vector<platform::tsLogRecord> records = log.records();
    ASSERT_EQ(records.size(), 2u);  // the system's error, then the range that was not mapped
    for (const platform::tsLogRecord& record : records)
    {
        EXPECT_STREQ(record.category->name(), "TimingCore");
    }
    EXPECT_EQ(records[0].text, "mmap: No such device\n");
    EXPECT_EQ(records[1].text.rfind("tcCoreWindow: 0x", 0), 0U) << records[1].text;
}

TEST(DevMemWindow, TheCoreAtTheTopOfTheAddressSpaceIsReached)
{
    tcDevMemBoard memory(kTopCoreAddress);
    memory.board.fpga().write32(kTopCoreAddress + reg::OffsetOf(reg::kRamSize), kRamWords);
    tcTimingGenerator generator(std::make_unique<tcDevMemTimingCoreWindow>(kTopCoreAddress));
    ASSERT_TRUE(generator.IsUsable());
    EXPECT_EQ(generator.GetRamSize(), kRamWords);
}

TEST(DevMemWindow, WaitsPassOnTheSeamsClock)
{
    tcDevMemBoard memory(kPage);
    tcDevMemTimingCoreWindow window(kPage);
    const std::int64_t start = memory.board.nowUs();
    window.wait(250);
    EXPECT_EQ(memory.board.nowUs() - start, 250);
}

}  // namespace
