// camrun::tcOnceEach: the records are replayed after the capture has ended, so that they reach the sink beneath.
#include "camrun/once_each.h"

#include <set>
#include <string>
#include <vector>

namespace camrun
{

tcOnceEach::tcOnceEach(platform::teLogStream aStream) { mCapture.emplace(aStream); }

tcOnceEach::~tcOnceEach()
{
    const std::vector<platform::tsLogRecord> records = mCapture->records();
    mCapture.reset();
    std::set<std::string> written;
    for (const platform::tsLogRecord& record : records)
    {
        if (written.insert(record.text).second)
        {
            platform::writeLog(record);
        }
    }
}

}  // namespace camrun
