// Default frame time stamps.
#include "framekit/streamer.h"

#include <chrono>

namespace RozEdarur
{

std::int64_t tcTimestamp::nowMicroS() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace RozEdarur
