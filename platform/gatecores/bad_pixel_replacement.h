// tcBadPixelReplacement: driver of the bad-pixel-replacement core, its map reader, region and map memory.
#pragma once

#include "framekit/roi.h"
#include "sys/board_seam.h"
#include "sys/core_window.h"

#include <string>

class tcBadPixelReplacement
{
public:
    // aCore, aReader, aRegion: physical bases of the core's three register pages; aMap: the map memory;
    // aSensor: the full sensor array, the coordinates of map entries; aSeam: the system the core is reached through
    // (it must outlive the core) and the directory map files are named in.
    tcBadPixelReplacement(unsigned aCore, unsigned aReader, unsigned aRegion, unsigned aMap, RozEdarur::ROI aSensor,
                          const platform::tsBoardSeam& aSeam = platform::processSeam());

    // Checks that every window is mapped and the core and reader identify themselves and are ready, then points
    // the reader at the map memory and the region at the full array. Answers whether the core is ready.
    bool initialize();
    // true holds the core in reset.
    void reset(bool aReset);
    // Loads a map: aData is map text when it is empty or holds a line end, else the name of a map file in the
    // seam's directory.
    // A non-empty map switches replacement on, an empty one off. A file that cannot be read, is no regular file or
    // holds more than 1 MiB, or a malformed map, is logged as an error and changes nothing (false).
    bool setData(const std::string& aData);
    // The text of the last non-empty map loaded, ended by a line end (empty before any), to switch replacement back
    // on with.
    std::string defaultData() const { return mDefaultData; }
    // The readout window, in full-array coordinates.
    void setRoi(RozEdarur::ROI aRoi);
    // true: colour sensor, replace from same-colour neighbours; false: monochrome.
    void setColor(bool aColor);
    // Map display: 1 marks the mapped pixels instead of replacing them, 0 replaces them.
    void setMapState(bool aDisplay);
    int mapState() const;
    // 1 while replacement is on (a non-empty map is loaded), else 0.
    int onState() const;
    void dumpRegisters();

private:
    bool windowsMapped() const;

    platform::tsBoardSeam mSeam;
    RozEdarur::ROI mSensor;
    unsigned mMapAddress;
    platform::tcCoreWindow mCore;
    platform::tcCoreWindow mReader;
    platform::tcCoreWindow mRegion;
    platform::tcCoreWindow mMap;
    std::string mDefaultData;
};
