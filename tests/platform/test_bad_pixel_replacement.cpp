// tcBadPixelReplacement on the emulated board: set-up, map loading from text or file, region and control bits.
#include "gatecores/bad_pixel_replacement.h"
#include "tests/platform/board_fixture.h"
#include "tests/platform/gatecores_map.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{

namespace bad_pixel_regs = gatecores_map::bad_pixel;

class tcBadPixelTest : public tcBoardTest
{
protected:
    // A 32-bit register read at a physical address of the emulated FPGA.
    std::uint32_t reg(std::uint64_t aAddress) { return mBoard.fpga().read32(aAddress); }
    // It reads as many map words as the reader's count register reports, 4 bytes apart from kMap.
    std::vector<std::uint32_t> mapMemory()
    {
        std::vector<std::uint32_t> entries;
        for (std::uint32_t index = 0; index < reg(bad_pixel_regs::kReader + bad_pixel_regs::kMapCount); ++index)
        {
            entries.push_back(reg(bad_pixel_regs::kMap + index * 4));
        }
        return entries;
    }
    void SetUp() override
    {
        tcBoardTest::SetUp();
        // The driver covers the full 13280 by 9184 array.
        mDriver = std::make_unique<tcBadPixelReplacement>(bad_pixel_regs::kCore, bad_pixel_regs::kReader,
                                                          bad_pixel_regs::kRegion, bad_pixel_regs::kMap,
                                                          RozEdarur::ROI(0, 0, 13280, 9184));
    }
    void TearDown() override
    {
        // The driver is destroyed before the fixture's own teardown, so the board it maps is still
        // there while it goes.
        mDriver.reset();
        tcBoardTest::TearDown();
    }
    std::unique_ptr<tcBadPixelReplacement> mDriver;
};

TEST_F(tcBadPixelTest, InitializePointsTheReaderAtTheMapAndTheRegionAtTheFullArray)
{
    ASSERT_TRUE(mDriver->initialize());
    EXPECT_EQ(reg(bad_pixel_regs::kReader + bad_pixel_regs::kMapAddress), bad_pixel_regs::kMap);
    EXPECT_EQ(reg(bad_pixel_regs::kRegion + bad_pixel_regs::kOrigin), 0U);
    // regionWord takes rows first: 9184 rows, then 13280 columns.
    EXPECT_EQ(reg(bad_pixel_regs::kRegion + bad_pixel_regs::kSize), bad_pixel_regs::regionWord(9184, 13280));
    // Clearing the core's status register makes a second initialize fail.
    mBoard.fpga().write32(bad_pixel_regs::kCore + bad_pixel_regs::kStatus, 0);
    EXPECT_FALSE(mDriver->initialize());
}

TEST_F(tcBadPixelTest, MapTextIsLoadedInRasterOrderAndSwitchesReplacementOn)
{
    ASSERT_TRUE(mDriver->initialize());
    // Comments, blank lines, a comma separator and a repeat are all accepted. The five pixel lines
    // give three distinct words of row << 16 | column, in ascending order; for example, "5,7"
    // becomes 7 << 16 | 5 and comes before "100 7".
    const std::string text = "# column row\n100 7\n5,7\n\n13279 9183  # last pixel\n100 7\n";
    ASSERT_TRUE(mDriver->setData(text));
    EXPECT_EQ(mapMemory(), (std::vector<std::uint32_t>{7U << 16 | 5U, 7U << 16 | 100U, 9183U << 16 | 13279U}));
    EXPECT_EQ(mDriver->onState(), 1);
    EXPECT_EQ(mDriver->defaultData(), text);

    // Empty data switches replacement off and empties the map, but defaultData keeps the last map
    // loaded.
    ASSERT_TRUE(mDriver->setData(""));
    EXPECT_EQ(mDriver->onState(), 0);
    EXPECT_TRUE(mapMemory().empty());
    EXPECT_EQ(mDriver->defaultData(), text);  // what switches it back on
    ASSERT_TRUE(mDriver->setData(mDriver->defaultData()));
    EXPECT_EQ(mDriver->onState(), 1);
    EXPECT_EQ(mapMemory().size(), 3U);
}

TEST_F(tcBadPixelTest, MapMemoryThatTheKernelOwnsIsNamedWithItsCause)
{
    // No reserved-memory node: the range is system RAM, refused to /dev/mem even for root.
    mDriver.reset();
    // The map's range is marked as system RAM, so mapping it through /dev/mem is refused with
    // EPERM.
    mBoard.fpga().addSystemRam(bad_pixel_regs::kMap, 0x1000000);
    EXPECT_EQ(stderrOf(
                  [&]
                  {
                      mDriver = std::make_unique<tcBadPixelReplacement>(bad_pixel_regs::kCore, bad_pixel_regs::kReader,
                                                                        bad_pixel_regs::kRegion, bad_pixel_regs::kMap,
                                                                        RozEdarur::ROI(0, 0, 13280, 9184));
                  }),
              "mmap: Operation not permitted\ntcCoreWindow: 0x12000000, 16384 bytes of /dev/mem not mapped: the "
              "kernel owns the range as system RAM and its strict /dev/mem refuses it even to root; set it aside in "
              "the device tree (reserved-memory, no-map)\n");
    EXPECT_FALSE(mDriver->initialize());
}

TEST_F(tcBadPixelTest, MapFileIsReadByName)
{
    // The process id keeps the file name apart from other runs sharing TempDir.
    const std::string path = ::testing::TempDir() + "bad_pixel_map_" + std::to_string(::getpid()) + ".txt";
    std::ofstream(path) << "1 2\n3 4\n";
    EXPECT_TRUE(mDriver->setData(path));
    std::remove(path.c_str());
    EXPECT_EQ(mapMemory(), (std::vector<std::uint32_t>{2U << 16 | 1U, 4U << 16 | 3U}));
}

// The map loaded is kept as text that reloads whatever its last line: one without a final newline must not come
// back as a file name.
TEST_F(tcBadPixelTest, MapWithoutAFinalNewlineReloadsFromItsKeptText)
{
    const std::string path = ::testing::TempDir() + "bad_pixel_map_" + std::to_string(::getpid()) + ".txt";
    std::ofstream(path) << "10 20";
    ASSERT_TRUE(mDriver->setData(path));
    std::remove(path.c_str());
    // The file is already removed, so only the kept content, not a path, can bring the map back.
    ASSERT_TRUE(mDriver->setData(""));
    EXPECT_TRUE(mDriver->setData(mDriver->defaultData()));
    EXPECT_EQ(mapMemory(), (std::vector<std::uint32_t>{20U << 16 | 10U}));
    EXPECT_EQ(mDriver->onState(), 1);
}

TEST_F(tcBadPixelTest, UnreadableOrMalformedMapIsRefusedAndChangesNothing)
{
    // One pixel is loaded first; each refusal below must leave this single entry and the on state
    // unchanged.
    ASSERT_TRUE(mDriver->setData("1 1\n"));
    struct tsCase
    {
        const char* data;
        const char* message;
    };
    const tsCase cases[] = {
        {"/nonexistent/bad_pixel_map.txt", "/nonexistent/bad_pixel_map.txt: No such file or directory\n"},
        {"/dev/zero", "/dev/zero: not a regular file\n"},
        {"1 2 3\n", "tcBadPixelReplacement: bad pixel map refused: line 1: not a column and row\n"},
        {"1\n", "tcBadPixelReplacement: bad pixel map refused: line 1: not a column and row\n"},
        {"1 1\nx y\n", "tcBadPixelReplacement: bad pixel map refused: line 2: not a column and row\n"},
        {"13280 0\n", "tcBadPixelReplacement: bad pixel map refused: line 1: pixel outside the sensor\n"},
        {"0 -1\n", "tcBadPixelReplacement: bad pixel map refused: line 1: pixel outside the sensor\n"},
    };
    for (const tsCase& c : cases)
    {
        EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(mDriver->setData(c.data)); }), c.message) << c.data;
        EXPECT_EQ(mapMemory(), (std::vector<std::uint32_t>{1U << 16 | 1U})) << c.data;
        EXPECT_EQ(mDriver->onState(), 1) << c.data;
    }
    std::string tooMany;
    // The loop runs kMapCapacity + 1 times, filling row 0 and then row 1 in order, so every pixel
    // is valid and distinct and only the count of 4097 against 4096 is refused.
    for (std::uint32_t pixel = 0; pixel <= bad_pixel_regs::kMapCapacity; ++pixel)
    {
        tooMany += std::to_string(pixel % 13280) + " " + std::to_string(pixel / 13280) + "\n";
    }
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(mDriver->setData(tooMany)); }),
              "tcBadPixelReplacement: bad pixel map refused: 4097 pixels, more than the core holds (4096)\n");
}

TEST_F(tcBadPixelTest, RegionColourMapDisplayAndResetAreRegisterFields)
{
    // The origin word puts the first argument, 8, in the upper 16 bits and 16 in the lower; the
    // size word gets 1024 rows and 2048 columns.
    mDriver->setRoi(RozEdarur::ROI(8, 16, 2048, 1024));
    EXPECT_EQ(reg(bad_pixel_regs::kRegion + bad_pixel_regs::kOrigin), 0x00080010U);
    EXPECT_EQ(reg(bad_pixel_regs::kRegion + bad_pixel_regs::kSize), bad_pixel_regs::regionWord(1024, 2048));
    mDriver->setColor(true);
    mDriver->setMapState(true);
    mDriver->reset(true);
    // Each setter sets its own bit; clearing map state and reset afterwards leaves only kColor.
    EXPECT_EQ(reg(bad_pixel_regs::kCore + bad_pixel_regs::kControl),
              bad_pixel_regs::kColor | bad_pixel_regs::kMapDisplay | bad_pixel_regs::kReset);
    EXPECT_EQ(mDriver->mapState(), 1);
    mDriver->setMapState(false);
    mDriver->reset(false);
    EXPECT_EQ(mDriver->mapState(), 0);
    EXPECT_EQ(reg(bad_pixel_regs::kCore + bad_pixel_regs::kControl), bad_pixel_regs::kColor);
}

}  // namespace
