// Text form of RozEdarur::ROI.
#include "framekit/roi.h"

namespace RozEdarur
{

std::string ROI::toString() const
{
    return "(y=" + std::to_string(y) + ", x=" + std::to_string(x) + ", w=" + std::to_string(width) +
           ", h=" + std::to_string(height) + ")";
}

}  // namespace RozEdarur
