// tsSensorResult: what tc120MXS's operations answer: done, or the stage at which one stopped and its detail.
#pragma once

#include <cstdint>

// The sensor knows no caller's codes: the board turns each stage into the number its own callers are given.
struct tsSensorResult
{
    enum teStage : std::uint8_t
    {
        eeDone,
        // A value the sensor cannot take; nothing was written.
        eeRefused,
        // A register write did not reach the sensor (the shadow copy holds the value all the same). Detail: the
        // register.
        eeNotSent,
        // A shadow read of a register that was never written. Detail: the register.
        eeNeverWritten,
        // Power-up: the SPI device refused its settings; no line was touched.
        eeSpiSettingsRefused,
        // Power-up: at least one supply was outside its limits. Detail: the first such converter channel.
        eeSupplyOutOfLimits,
        // Power-up: the supply converter could not be read, so nothing was measured. Detail: its channel.
        eeConverterUnreadable,
    };

    static constexpr tsSensorResult done() { return {eeDone, 0}; }
    static constexpr tsSensorResult refused() { return {eeRefused, 0}; }
    static constexpr tsSensorResult notSent(std::uint16_t aRegister) { return {eeNotSent, aRegister}; }

    constexpr bool isDone() const { return stage == eeDone; }

    teStage stage;
    std::uint32_t detail;
};
