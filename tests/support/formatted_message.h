// A message of the assembler's sink (printf's format and arguments) formatted whole, for the tests' sinks.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// Appends the formatted text to aText, however long, and gives vsnprintf's count, which is the sink's result.
__attribute__((format(printf, 2, 0))) inline int appendFormatted(std::string& aText, const char* apFormat,
                                                                 va_list aArguments)
{
    va_list measuring;
    va_copy(measuring, aArguments);
    const int length = std::vsnprintf(nullptr, 0, apFormat, measuring);
    va_end(measuring);
    if (length > 0)
    {
        const std::size_t start = aText.size();
        aText.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&aText[start], static_cast<std::size_t>(length) + 1, apFormat, aArguments);
        aText.resize(start + static_cast<std::size_t>(length));
    }
    return length;
}
