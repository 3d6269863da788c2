// What the emulated sensor took over SPI: a register's value as decoded from the write frames, for board tests.
#pragma once

#include "emulator/emulated_board.h"

#include <cstdint>
#include <optional>

// The register as the sensor last received it (28 bits), or nothing when no frame wrote it.
inline std::optional<std::uint32_t> sensorRegister(emu::tcEmulatedBoard& aBoard, std::uint16_t aAddress)
{
    const auto& registers = aBoard.sensor().registers();
    const auto found = registers.find(aAddress);
    if (found == registers.end())
    {
        return std::nullopt;
    }
    return found->second;
}
