// The base board: its lock, I/O connector, status reports, base operations and the region list.
#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <thread>
#include <vector>

#include "framekit/multiple_roi_sensor.h"
#include "tests/platform/framekit/framekit_test_board.h"
#include "tests/support/robust_lists.h"

namespace
{

using framekit_test::tcMinimalBoard;
using RozEdarur::tcStatusReporter;

// Keeps every report in arrival order with its level, so a test compares the whole sequence in one
// expectation.
class tcRecordingReporter : public tcStatusReporter
{
public:
    void report(teStatus aLevel, const std::string& aText) override { reports.push_back({aLevel, aText}); }
    std::vector<std::pair<teStatus, std::string>> reports;
};

TEST(BoardLock, IsRecursive)
{
    tcMinimalBoard board;
    ASSERT_EQ(0, pthread_mutex_lock(&board.boardMutex()));
    // The owner locking again gets 0 rather than a deadlock or EDEADLK, and it takes two unlocks
    // to release the lock.
    EXPECT_EQ(0, pthread_mutex_lock(&board.boardMutex()));
    EXPECT_EQ(0, pthread_mutex_unlock(&board.boardMutex()));
    EXPECT_EQ(0, pthread_mutex_unlock(&board.boardMutex()));
}

TEST(BoardLock, IsRobustWhenItsOwnerDies)
{
    REQUIRE_ROBUST_LISTS();
    tcMinimalBoard board;
    // The thread exits while holding the lock; a robust mutex then hands EOWNERDEAD to the next
    // locker.
    std::thread owner([&board] { pthread_mutex_lock(&board.boardMutex()); });  // ends without unlocking
    owner.join();
    ASSERT_EQ(EOWNERDEAD, pthread_mutex_lock(&board.boardMutex()));
    // Under POSIX, unlocking without marking the mutex consistent first would leave it
    // unrecoverable, and the lock below would then fail.
    EXPECT_EQ(0, pthread_mutex_consistent(&board.boardMutex()));
    EXPECT_EQ(0, pthread_mutex_unlock(&board.boardMutex()));
    EXPECT_EQ(0, pthread_mutex_lock(&board.boardMutex())) << "consistent again";
    pthread_mutex_unlock(&board.boardMutex());
}

TEST(StatusReports, LevelsAndFormattedTexts)
{
    tcMinimalBoard board;
    tcRecordingReporter reporter;
    board.setStatusReporter(&reporter);
    board.updateStatus(tcStatusReporter::eeError, "FPGA Initialization error!");
    board.updateStatusFMT(tcStatusReporter::eeProgress, "setExposure %d uS", 80000);
    // The form without a level is expected to report as eeProgress.
    board.updateStatusFMT("setFrameInterval: %d uS", 106713);
    // 0x10000 shows that %03X sets only a minimum width: all five hex digits come through.
    board.updateStatusFMT(tcStatusReporter::eeProgress, "Peek: Register 0x%03X too large", 0x10000);
    std::string longText(300, 'x');
    // A 300-character text must arrive whole, so formatting does not cut it at a short buffer.
    board.updateStatusFMT(tcStatusReporter::eeError, "%s", longText.c_str());
    const std::vector<std::pair<tcStatusReporter::teStatus, std::string>> expected{
        {tcStatusReporter::eeError, "FPGA Initialization error!"},
        {tcStatusReporter::eeProgress, "setExposure 80000 uS"},
        {tcStatusReporter::eeProgress, "setFrameInterval: 106713 uS"},
        {tcStatusReporter::eeProgress, "Peek: Register 0x10000 too large"},
        {tcStatusReporter::eeError, longText},
    };
    EXPECT_EQ(expected, reporter.reports);
}

TEST(IOConnector, DirectionValueAndInverterPerPin)
{
    tcMinimalBoard board(4);
    EXPECT_EQ(4, board.getNumPins());
    EXPECT_EQ(RozEdarur::eeModeNotAccepted, board.setIOValue(1, 1)) << "an input cannot be driven";
    EXPECT_EQ(0, board.setIODirection(1, 1));
    EXPECT_EQ(0, board.setIODirection(3, 1));
    EXPECT_EQ(0, board.setIOValue(1, 1));
    EXPECT_EQ(0, board.setIOInverter(3, 1));
    // One bit per pin: pins 1 and 3 set as outputs give bits 1 and 3, which is 0b1010.
    EXPECT_EQ(0b1010, board.getIODirection());
    EXPECT_EQ(0b1010, board.getIOValue()) << "pin 1 driven high, pin 3 low but inverted";
    EXPECT_EQ(0, board.setIODirection(1, 0));
    // Pin 1 is now an input, so bit 1 drops; pin 3 still drives 0 through its inverter, so bit 3
    // stays and the mask is 0b1000.
    EXPECT_EQ(0b1000, board.getIOValue()) << "inputs read 0";
    // 31 would still fit in a 32-bit mask, so out-of-range is judged against the board's four
    // pins, not the mask width.
    for (int pin : {-1, 4, 31})
    {
        EXPECT_EQ(RozEdarur::eeArgumentOutOfRange, board.setIODirection(pin, 1)) << pin;
        EXPECT_EQ(RozEdarur::eeArgumentOutOfRange, board.setIOValue(pin, 1)) << pin;
        EXPECT_EQ(RozEdarur::eeArgumentOutOfRange, board.setIOInverter(pin, 1)) << pin;
    }
}

TEST(BaseOperations, AnswersOfAGenericBoard)
{
    tcMinimalBoard board;
    bool flag = true;
    EXPECT_EQ(7, board.getMirroring(true, &flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(7, board.calibrate());
    EXPECT_EQ(7, board.whiteLevelCalibrate());
    EXPECT_EQ(&board, board.self());
    EXPECT_FLOAT_EQ(-275.0f, board.getTempCelsius());
    EXPECT_FLOAT_EQ(-275.0f, board.getBoardTempCelsius());
    EXPECT_EQ(std::vector<unsigned>{7}, board.triggerPins());
    EXPECT_EQ(0xFF200000u, board.fpgaBase());
    EXPECT_EQ(0x18000u, board.fpgaLength());
}

TEST(BaseOperations, SkipFramesFollowsTheTriggerMode)
{
    tcMinimalBoard board;
    bool skip = true;
    EXPECT_TRUE(board.GetSkipFrames(skip));
    EXPECT_FALSE(skip);
    board.trigger = RozEdarur::eeExternalTrigger;
    EXPECT_TRUE(board.GetSkipFrames(skip));
    EXPECT_TRUE(skip);
}

TEST(BaseOperations, SnapStartsAndStopsOnlyWhenStarted)
{
    tcMinimalBoard board;
    // An empty list starts the capture and stops it once.
    EXPECT_EQ(0, board.snap({}));
    EXPECT_EQ(1, board.stops);
    // A failing start's result, 6, is passed back and no stop follows, so stops stays at 1.
    board.startResult = 6;
    EXPECT_EQ(6, board.snap({}));
    EXPECT_EQ(1, board.stops);
    // The starts count stays at 2 after the third call, so the list is checked before any start.
    EXPECT_EQ(RozEdarur::eeArgumentOutOfRange, board.snap({0}));
    EXPECT_EQ(2, board.starts);
}

TEST(BaseOperations, TimestamperAndStreamer)
{
    tcMinimalBoard board;
    RozEdarur::tcTimestamp own;
    RozEdarur::tcTimestamp* standard = board.getTimestamper();
    ASSERT_NE(nullptr, standard);
    board.setTimestamper(&own);
    EXPECT_EQ(&own, board.getTimestamper());
    // A null timestamper brings back the standard one rather than leaving none.
    board.setTimestamper(nullptr);
    EXPECT_EQ(standard, board.getTimestamper());
    RozEdarur::tcStreamer* stream = board.getStreamer();
    stream->setMode(2);
    // The doubled count is masked to 16 bits; 8 is expected afterwards, so the streamer starts
    // with 4 buffers.
    stream->setBufferCount((stream->getBufferCount() * 2) & 0xFFFF);
    stream->setBytesPerPixel(1);
    EXPECT_EQ(2, board.getStreamer()->getMode());
    EXPECT_EQ(8, board.getStreamer()->getBufferCount());
    EXPECT_EQ(1, board.getStreamer()->getBytesPerPixel());
}

// Only programMultipleROI is supplied, answering 0, so the base class's list handling is tested on
// its own.
class tcListBoard : public RozEdarur::tcMultipleROISensor
{
public:
    using tcMultipleROISensor::tcMultipleROISensor;
    int programMultipleROI() override { return 0; }
};

TEST(MultipleROI, CountAndEntries)
{
    tcListBoard list(1);
    EXPECT_EQ(1, list.getNumberOfROI());
    list.setNumberOfROI(2);
    list.setMultipleROI(1, RozEdarur::ROI(100, 8, 16, 40));
    EXPECT_EQ(RozEdarur::ROI(100, 8, 16, 40), list.getMultipleROI(1));
    list.setNumberOfROI(0);
    EXPECT_EQ(0, list.getNumberOfROI());
    // At count 0, entry 0 still reads as a default ROI, while entry 1 throws out_of_range.
    EXPECT_EQ(RozEdarur::ROI(), list.getMultipleROI(0)) << "the first entry stays readable";
    EXPECT_THROW(list.getMultipleROI(1), std::out_of_range);
    // A negative count is held at 0.
    list.setNumberOfROI(-3);
    EXPECT_EQ(0, list.getNumberOfROI());
    list.setNumberOfROI(std::numeric_limits<int>::max());
    EXPECT_EQ(tcListBoard::kMaxRegions, list.getNumberOfROI()) << "a huge count is held to the most regions";
    EXPECT_NO_THROW(list.getMultipleROI(tcListBoard::kMaxRegions - 1));
    EXPECT_THROW(list.getMultipleROI(tcListBoard::kMaxRegions), std::out_of_range);
}

TEST(Roi, FieldOrderAndText)
{
    // The arguments go y, x, width, height, the order the text form prints.
    RozEdarur::ROI full(0, 0, 13280, 9184);
    EXPECT_EQ(0, full.y);
    EXPECT_EQ(13280, full.width);
    EXPECT_EQ(9184, full.height);
    // A negative height is kept and printed as given, not rejected.
    EXPECT_EQ("(y=100, x=8, w=16, h=-40)", RozEdarur::ROI(100, 8, 16, -40).toString());
    EXPECT_EQ("(y=0, x=0, w=0, h=0)", RozEdarur::ROI().toString());
}

}  // namespace
