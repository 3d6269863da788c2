// Tests of the /dev/mem window of the timing-generator core, over an ordinary (sparse) file standing in for
// /dev/mem: the file offset is the physical address.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "devmem_timing_core_window.h"
#include "little_endian.h"
#include "timing_generator_fixture.h"

namespace
{

using namespace timing_test;

// The highest address whose registers all lie below 4 GiB.
constexpr uint32_t kTopCoreAddress = 0u - reg::kRegisters * reg::kRegisterBytes;

std::string AddressMessage(uint32_t aAddress, const char* apComplaint)
{
    char line[120];
    std::snprintf(line, sizeof line, "FPGA address 0x%08X %s\n", static_cast<unsigned>(aAddress), apComplaint);
    return line;
}

class DevMemWindowTest : public testing::Test
{
protected:
    const uint32_t page = static_cast<uint32_t>(getpagesize());
    output_test::tcScratchDir scratch;
    const std::string memory = scratch.path("devmem");

    // Memory up to two pages past the address, with every register of the core at 0xFFFFFFFF.
    void makeMemory(uint32_t aAddress)
    {
        const int fd = open(memory.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(aAddress) + 2 * page), 0);
        close(fd);
        for (uint32_t r = 0; r < reg::kRegisters; ++r)
        {
            poke(aAddress + reg::OffsetOf(r), 0xFFFFFFFF);
        }
    }
    void poke(uint32_t aAddress, uint32_t aValue)
    {
        uint8_t bytes[4];
        WriteLittleEndian32(bytes, aValue);
        const int fd = open(memory.c_str(), O_WRONLY);
        EXPECT_EQ(pwrite(fd, bytes, 4, static_cast<off_t>(aAddress)), 4);
        close(fd);
    }
    uint32_t peek(uint32_t aAddress)
    {
        uint8_t bytes[4] = {};
        const int fd = open(memory.c_str(), O_RDONLY);
        EXPECT_EQ(pread(fd, bytes, 4, static_cast<off_t>(aAddress)), 4);
        close(fd);
        return ReadLittleEndian32(bytes);
    }
};

TEST_F(DevMemWindowTest, RegistersLieAtTheCoreAddressWhereverItFallsInAPage)
{
    // Aligned, inside a page, with the RAM-size register on the page after the core's address, and above 2 GiB.
    for (const uint32_t address : {page, page + 0x100, 2 * page - 8, 0x80000000u + 0x100})
    {
        SCOPED_TRACE(address);
        makeMemory(address);
        poke(address + reg::OffsetOf(reg::kRamSize), kRamWords);
        {
            tcTimingGenerator generator(std::make_unique<tcDevMemTimingCoreWindow>(address, memory.c_str()));
            ASSERT_TRUE(generator.IsUsable());
            EXPECT_EQ(generator.GetRamSize(), kRamWords);
            generator.SetJumpAddress(1, 0x155);
            generator.WriteControl(0x12345678);
        }
        EXPECT_EQ(peek(address + reg::OffsetOf(reg::kReset)), 0u);
        EXPECT_EQ(peek(address + reg::OffsetOf(reg::kJumpTable)), 0x9155u);
        EXPECT_EQ(peek(address + reg::OffsetOf(reg::kControl)), 0x12345678u);
        EXPECT_EQ(peek(address + reg::OffsetOf(reg::kUnused)), 0xFFFFFFFFu);
    }
}

TEST_F(DevMemWindowTest, FailuresToOpenOrMapLeaveAnUnusableDriver)
{
    const std::string missing = memory + ".missing";
    const char* const misaligned = "is not on a 32-bit register boundary";
    const char* const noRoom = "leaves no room for the core's registers below 4 GiB";
    struct tsCase
    {
        std::string device;
        uint32_t address;
        std::string err;
    };
    const tsCase cases[] = {
        {missing, 0x1000, missing + ": No such file or directory\n"},
        {"/dev/null", 0x1000, "mmap: No such device\n"},
        {"/dev/null", 0x1002, AddressMessage(0x1002, misaligned)},
        // The registers of a core this close to the top would lie past the 32-bit address space.
        {"/dev/null", 0xFFFFFFF0, AddressMessage(0xFFFFFFF0, noRoom)},
        {"/dev/null", kTopCoreAddress + reg::kRegisterBytes,
         AddressMessage(kTopCoreAddress + reg::kRegisterBytes, noRoom)},
        {"/dev/null", kTopCoreAddress, "mmap: No such device\n"},  // its registers end at 4 GiB exactly
    };
    for (const tsCase& c : cases)
    {
        SCOPED_TRACE(c.device);
        std::unique_ptr<tcTimingGenerator> generator;
        const tsOutput output = Capture(
            [&]
            {
                generator = std::make_unique<tcTimingGenerator>(
                    std::make_unique<tcDevMemTimingCoreWindow>(c.address, c.device.c_str()));
            });
        EXPECT_EQ(output.err, c.err);
        EXPECT_FALSE(generator->IsUsable());
        EXPECT_EQ(generator->GetRamSize(), 0u);
    }
}

}  // namespace
