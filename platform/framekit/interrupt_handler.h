// tcInterruptHandler: receives the notifications of a GPIO input (its pin and the level it reads).
#pragma once

namespace RozEdarur
{

class tcInterruptHandler
{
public:
    virtual ~tcInterruptHandler() = default;
    virtual void Handler(unsigned int aPin, unsigned int aValue) = 0;
};

}  // namespace RozEdarur
