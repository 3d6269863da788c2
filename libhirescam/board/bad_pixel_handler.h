// tcBadPixelHandler: bad-pixel replacement commands ("SBPR", "GBPR", "SBPRM", "GBPRM") and register-file words.
#pragma once

#include "board/register_file_words.h"
#include "boardio/string_tokenizer.h"
#include "framekit/abstract_handler.h"
#include "framekit/enumerations.h"

#include <cstdint>
#include <string>

namespace RozEdarur
{

enum teBadPixelOp : int
{
    eeGetMapState = 0,
    eeSetMapState = 1,
    eeGetOnState = 2,
    eeSetOnState = 3,
};

// tcCore: the bad-pixel-replacement core's driver (setData, defaultData, setMapState, mapState, onState).
template <typename tcCore>
class tcBadPixelHandler : public tcAbstractHandler
{
public:
    tcBadPixelHandler(tcSensorBoard* apBoard, tcAbstractHandler* apNext, tcCore* apCore)
        : tcAbstractHandler(apBoard, apNext),
          mpCore(apCore)
    {
    }

    // Word 0x3A070 switches replacement on (the default map) or off; word 0x3A074 sets the map display state.
    void update(tsUpdate aNotification) override
    {
        if (aNotification.kind != eeRegisterWrite)
        {
            return;
        }
        if (aNotification.address == words::kBadPixelReplacement)
        {
            int on = aNotification.value != 0 ? 1 : 0;
            execute(eeSetOnState, on);
            aNotification.handled = true;
        }
        else if (aNotification.address == words::kBadPixelMapState)
        {
            int display = aNotification.value != 0 ? 1 : 0;
            execute(eeSetMapState, display);
            aNotification.handled = true;
        }
    }

    std::string execute(std::string& aCommand, std::string& aArguments) override
    {
        teBadPixelOp op;
        if (aCommand == "GBPRM")
        {
            op = eeGetMapState;
        }
        else if (aCommand == "SBPRM")
        {
            op = eeSetMapState;
        }
        else if (aCommand == "GBPR")
        {
            op = eeGetOnState;
        }
        else if (aCommand == "SBPR")
        {
            op = eeSetOnState;
        }
        else
        {
            return tcAbstractHandler::execute(aCommand, aArguments);
        }
        const bool isSet = op == eeSetMapState || op == eeSetOnState;
        int value = 0;
        if (isSet)
        {
            tcStringTokenizer tokens(aArguments, ' ');
            if (!tokens.hasNext())
            {
                return nack(eeMissingArgument);
            }
            if (!tokens.nextInt(&value))
            {
                return nack(eeArgumentOutOfRange);
            }
        }
        const int code = execute(op, value);
        if (code != eeSuccess)
        {
            return nack(code);
        }
        return isSet ? ack() : ack(carrotNumber(value));
    }

    // Gets store the core's state in aValue; sets take it. 0, or 4 when switching on found no map that loads;
    // an unknown operation does nothing.
    virtual int execute(teBadPixelOp aOp, int& aValue)
    {
        switch (aOp)
        {
        case eeGetMapState:
            aValue = mpCore->mapState();
            break;
        case eeSetMapState:
            mpCore->setMapState(aValue != 0);
            break;
        case eeGetOnState:
            aValue = mpCore->onState();
            break;
        case eeSetOnState:
        {
            // Replacement on loads the last map the core was given; off loads an empty one. On with no map, or with
            // one that does not load, leaves replacement off, which the caller must hear.
            const std::string map = aValue != 0 ? mpCore->defaultData() : std::string();
            if (!mpCore->setData(map) || (aValue != 0 && map.empty()))
            {
                return eeModeNotAccepted;
            }
            break;
        }
        }
        return eeSuccess;
    }

private:
    tcCore* mpCore;
};

}  // namespace RozEdarur
