// The command-handler chain: passing along, the clock handler, the command map and the reply texts.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framekit/abstract_handler.h"
#include "framekit/clock_handler.h"
#include "tests/platform/framekit/framekit_test_board.h"

namespace
{

using RozEdarur::tcAbstractHandler;

// Answers "PING" and records the events that pass it.
class tcPingHandler : public tcAbstractHandler
{
public:
    using tcAbstractHandler::tcAbstractHandler;
    // Any command other than PING goes to the base execute, which, as the cases show, hands it to
    // the next handler or answers NACK^1 at the chain's end; PING answers with the argument
    // length, so "abc" gives ACK^3.
    std::string execute(std::string& aCommand, std::string& aArguments) override
    {
        if (aCommand != "PING")
        {
            return tcAbstractHandler::execute(aCommand, aArguments);
        }
        return ack(carrotNumber(static_cast<int>(aArguments.size())));
    }
    // The event is recorded first and then forwarded through the base class, which is how parent,
    // at the chain's tail, also receives it.
    void notifyEvent(int aEvent) override
    {
        events.push_back(aEvent);
        tcAbstractHandler::notifyEvent(aEvent);
    }
    std::vector<int> events;
};

class HandlerChain : public ::testing::Test
{
protected:
    // Takes copies because execute takes its strings by non-const reference.
    std::string run(std::string aCommand, std::string aArguments = "") { return head->execute(aCommand, aArguments); }

    framekit_test::tcMinimalBoard board;
    std::map<std::string, tcAbstractHandler*> commands;
    // Declaration order builds the chain from its tail: parent first, then clock with parent as
    // its next, then front pointing at clock, so head reaches front, clock and parent in turn.
    tcPingHandler parent{&board, nullptr};
    // getCustomHandlers returns the board's clock handler, which the unique_ptr owns; the handler
    // enters SCLK and GCLK into commands.
    std::unique_ptr<tcAbstractHandler> clock{board.getCustomHandlers(&parent, &commands)};
    tcPingHandler front{&board, clock.get()};
    tcAbstractHandler* head = &front;
};

TEST_F(HandlerChain, EachCommandIsAnsweredWhereverItSitsInTheChain)
{
    struct Case
    {
        const char* command;
        const char* arguments;
        const char* reply;
    };
    // GCLK answers 45 from the test board's getClockSetting; SCLK accepts 45 written as decimal or
    // as 0x2D, and for 44 relays the 3 returned by setClockSetting as NACK^3.
    const Case cases[] = {
        {"PING", "abc", "ACK^3"},  // answered by the head
        {"GCLK", "", "ACK^45"},    // by the clock handler in the middle
        {"SCLK", "45", "ACK"},      {"SCLK", "0x2D", "ACK"}, {"SCLK", "44", "NACK^3"},  // the board's own refusal
        {"SCLK", "", "NACK^2"},                                                         // missing argument
        {"SCLK", "fast", "NACK^3"},                                                     // not a number
        {"sclk", "45", "NACK^1"},  // names are exact, case included
        {"NOPE", "1", "NACK^1"},   // falls off the end of the chain
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.reply, run(c.command, c.arguments)) << c.command << " " << c.arguments;
    }
}

TEST_F(HandlerChain, ClockHandlerEntersItsCommandsInTheMap)
{
    EXPECT_EQ(clock.get(), commands.at("SCLK"));
    EXPECT_EQ(clock.get(), commands.at("GCLK"));
    EXPECT_EQ(&parent, clock->next());
}

TEST_F(HandlerChain, EventsTravelTheWholeChain)
{
    head->notifyEvent(3);
    EXPECT_EQ(std::vector<int>{3}, front.events);
    EXPECT_EQ(std::vector<int>{3}, parent.events);
}

TEST(ClockHandler, WithoutBoardRefusesAsNotSupportedAndReplacesMapEntries)
{
    std::map<std::string, tcAbstractHandler*> commands{{"GCLK", nullptr}};
    // Without a board GCLK is refused with NACK^7, and the handler overwrites the existing nullptr
    // entry for GCLK with itself.
    RozEdarur::tcClockHandler clock(nullptr, nullptr, &commands);
    std::string command = "GCLK", arguments;
    EXPECT_EQ("NACK^7", clock.execute(command, arguments));
    EXPECT_EQ(&clock, commands["GCLK"]);
    RozEdarur::tcClockHandler unmapped(nullptr, nullptr, nullptr);  // a null map is allowed
}

TEST(Replies, TextForms)
{
    // The payload carries its own caret, because ack appends it unchanged; carrotNumber builds the
    // caret form, negative numbers included.
    std::string payload = "^12";
    EXPECT_EQ("ACK", tcAbstractHandler::ack());
    EXPECT_EQ("ACK", tcAbstractHandler::ack(nullptr));
    EXPECT_EQ("ACK^12", tcAbstractHandler::ack(&payload));
    EXPECT_EQ("ACK^-4", tcAbstractHandler::ack(tcAbstractHandler::carrotNumber(-4)));
    EXPECT_EQ("ACK^1", tcAbstractHandler::ack() + tcAbstractHandler::carrotNumber(1));
    EXPECT_EQ("NACK^5", tcAbstractHandler::nack(5));
}

}  // namespace
