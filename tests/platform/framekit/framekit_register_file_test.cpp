// Register-file writes, reads and the notification of observers.
#include <gtest/gtest.h>

#include <vector>

#include "framekit/register_file.h"

namespace
{

using RozEdarur::tcObserver;
using RozEdarur::tcRegisterFile;
using RozEdarur::tsUpdate;

// Records every notification and the word the register file held while it ran.
class tcRecordingObserver : public tcObserver
{
public:
    // The observer marks a write as handled only at aHandledAddress; with the default 0 that is
    // address 0.
    explicit tcRecordingObserver(std::uint32_t aHandledAddress = 0)
        : mHandledAddress(aHandledAddress)
    {
    }
    void update(tsUpdate aNotification) override
    {
        seen.push_back(aNotification);
        // The word is read back during the call so the tests can check that update_word stores the
        // value before it notifies.
        wordDuringUpdate.push_back(tcRegisterFile::getInstance(nullptr, true)->read_word(aNotification.address));
        if (aNotification.address == mHandledAddress)
        {
            aNotification.handled = true;
        }
    }
    std::vector<tsUpdate> seen;
    std::vector<std::uint32_t> wordDuringUpdate;

private:
    std::uint32_t mHandledAddress;
};

// All tests share the one process-wide instance, so words and registrations persist across tests;
// each test uses its own addresses and local observers.
tcRegisterFile& registerFile() { return *tcRegisterFile::getInstance(nullptr, true); }

// Once the instance exists, getInstance returns the same pointer whatever its arguments, so the
// seed word for 0x10 is never applied and the address reads 0.
TEST(RegisterFile, IsOneInstanceForTheProcess)
{
    tcRegisterFile::tcWordMap seed{{0x10, 5}};
    tcRegisterFile* first = tcRegisterFile::getInstance(nullptr, true);
    EXPECT_EQ(first, tcRegisterFile::getInstance(&seed, true));
    EXPECT_EQ(first, tcRegisterFile::getInstance(nullptr, false));
    EXPECT_EQ(0u, first->read_word(0x10)) << "seed words apply only when the file is made";
}

TEST(RegisterFile, WriteNotifiesEachObserverWithKindAddressAndNewValue)
{
    tcRecordingObserver first, second;
    registerFile().registerObserver(&first);
    registerFile().registerObserver(&second);

    // update_word returns false because neither observer marks this write as handled.
    EXPECT_FALSE(registerFile().update_word(0x3A040, 2));
    EXPECT_EQ(2u, registerFile().read_word(0x3A040));
    for (const tcRecordingObserver* observer : {&first, &second})
    {
        ASSERT_EQ(1u, observer->seen.size());
        EXPECT_EQ(RozEdarur::eeRegisterWrite, observer->seen[0].kind);
        EXPECT_EQ(0x3A040u, observer->seen[0].address);
        EXPECT_EQ(2u, observer->seen[0].value);
        EXPECT_EQ(2u, observer->wordDuringUpdate[0]) << "observers see the word already stored";
    }
}

TEST(RegisterFile, EveryWriteNotifiesEvenWithAnUnchangedValue)
{
    tcRecordingObserver observer;
    registerFile().registerObserver(&observer);
    registerFile().update_word(0x3D000, 15);
    registerFile().update_word(0x3D000, 15);
    EXPECT_EQ(2u, observer.seen.size());
}

// acting is registered first and marks 0x3D008 handled, so update_word returns true while ignoring
// is still notified; nobody handles 0x3D00C, so that write returns false.
TEST(RegisterFile, HandledFlagSetByAnyObserverReachesTheWriter)
{
    tcRecordingObserver ignoring, acting(0x3D008);
    registerFile().registerObserver(&acting);
    registerFile().registerObserver(&ignoring);
    EXPECT_TRUE(registerFile().update_word(0x3D008, 400));
    EXPECT_FALSE(registerFile().update_word(0x3D00C, 1));
    EXPECT_EQ(2u, ignoring.seen.size()) << "a handled write still reaches the later observers";
}

// Two registrations of one observer give two notifications per write, and a single removeObserver
// drops both.
TEST(RegisterFile, RegisteringTwiceNotifiesTwice)
{
    tcRecordingObserver observer;
    registerFile().registerObserver(&observer);
    registerFile().registerObserver(&observer);
    registerFile().update_word(0x3A000, 106713);
    EXPECT_EQ(2u, observer.seen.size());
    registerFile().removeObserver(&observer);
    registerFile().update_word(0x3A000, 1);
    EXPECT_EQ(2u, observer.seen.size()) << "removal drops every registration";
}

// shortLived is destroyed while still registered, so its destruction must have taken it off the
// list before the next write.
TEST(RegisterFile, DestroyedObserverIsNoLongerNotified)
{
    tcRecordingObserver survivor;
    {
        tcRecordingObserver shortLived;
        registerFile().registerObserver(&shortLived);
        registerFile().registerObserver(&survivor);
    }
    registerFile().update_word(0x3A004, 80000);  // would reach freed memory under ASan if still registered
    EXPECT_EQ(1u, survivor.seen.size());
}

// notifyObservers passes a read notification to the observers with its kind unchanged and does not
// store its value.
TEST(RegisterFile, OtherNotificationKindsReachObserversUnchanged)
{
    tcRecordingObserver observer;
    registerFile().registerObserver(&observer);
    tsUpdate read;
    read.kind = RozEdarur::eeRegisterRead;
    read.address = 0x3D000;
    read.value = 9;
    registerFile().notifyObservers(read);
    ASSERT_EQ(1u, observer.seen.size());
    EXPECT_EQ(RozEdarur::eeRegisterRead, observer.seen[0].kind);
    EXPECT_NE(9u, registerFile().read_word(0x3D000)) << "only update_word stores words";
}

// An address that was never written reads 0.
TEST(RegisterFile, UnwrittenWordReadsZero) { EXPECT_EQ(0u, registerFile().read_word(0xFFFFFFF0)); }

}  // namespace
