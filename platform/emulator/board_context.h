// emu::tcBoardContext: what every device model of the emulated board shares: the virtual clock, the timeline and
// the record of violations.
#pragma once

#include "emulator/timeline.h"

#include <cstdint>
#include <string>
#include <vector>

namespace emu
{

// A model whose state moves on with virtual time. settle() reacts at the context's current time; the context
// also calls it right after every host access, so a model reacts to a write when it happens.
class tcTimedModel
{
public:
    static constexpr std::int64_t kNever = -1;

    virtual ~tcTimedModel() = default;
    virtual void settle(std::int64_t aNowUs) = 0;
    // When the model's state changes next by itself (a lock time, a pulse edge), or kNever.
    virtual std::int64_t nextChangeUs() const { return kNever; }
};

// Something the real hardware would not have done or allowed, at its virtual time.
struct tsViolation
{
    std::int64_t timeUs;
    std::string text;

    std::string line() const { return std::to_string(timeUs) + " us: " + text; }
};

class tcBoardContext
{
public:
    std::int64_t nowUs() const { return mNowUs; }
    void addModel(tcTimedModel& aModel) { mModels.push_back(&aModel); }
    // Every model reacts at the current time.
    void settle();
    // Moves the clock on, stopping at every time a model changes by itself so that each change is seen (and
    // recorded) when it happens.
    void advance(std::int64_t aMicroseconds);

    tcTimeline& timeline() { return mTimeline; }
    const tcTimeline& timeline() const { return mTimeline; }

    void violation(const std::string& aText) { mViolations.push_back({mNowUs, aText}); }
    const std::vector<tsViolation>& violations() const { return mViolations; }

private:
    std::int64_t mNowUs = 0;
    std::vector<tcTimedModel*> mModels;
    tcTimeline mTimeline;
    std::vector<tsViolation> mViolations;
};

}  // namespace emu
