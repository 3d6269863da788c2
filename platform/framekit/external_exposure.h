// tcExternalExposure: implemented by boards whose exposure an external signal can control.
#pragma once

namespace RozEdarur
{

class tcExternalExposure
{
public:
    virtual ~tcExternalExposure() = default;
    virtual void setExternalExposure(bool aExternal) = 0;
    virtual bool getExternalExposure() = 0;
};

}  // namespace RozEdarur
