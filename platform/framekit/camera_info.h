// tsCameraInfo: identity and geometry of a camera as a board reports it, and tsCaptureRequest for snap().
#pragma once

#include <cstdint>

#include "framekit/roi.h"

namespace RozEdarur
{

struct tsCameraInfo
{
    char modelName[16];
    char makerName[24];
    ROI sensorRegion;
    std::uint16_t colorFilter;     // 0: monochrome
    std::uint32_t effectiveWidth;  // columns usable for images, inside sensorRegion
    std::uint32_t effectiveHeight;
};

// One still capture asked of a board.
struct tsCaptureRequest
{
    int frames = 1;
};

}  // namespace RozEdarur
