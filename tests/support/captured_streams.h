// tcCapturedStreams: this process's standard output and error redirected to files for a while, at the descriptors.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

// Catches every byte written to descriptors 1 and 2 between construction and finish() (or the end of the object),
// from stdio, iostreams or write() alike. For whole programs and for the log sink's own streams; code that prints
// through the log sink is tested with tcCapturedLog instead.
class tcCapturedStreams
{
public:
    tcCapturedStreams()
        : mOut(STDOUT_FILENO),
          mErr(STDERR_FILENO)
    {
    }
    ~tcCapturedStreams() { finish(); }
    tcCapturedStreams(const tcCapturedStreams&) = delete;
    tcCapturedStreams& operator=(const tcCapturedStreams&) = delete;

    // Puts the streams back; what reached each one stays readable.
    void finish()
    {
        mOut.restore();
        mErr.restore();
    }
    // What reached standard output (error) so far, without flushing buffers of the code under test.
    std::string out() const { return mOut.text(); }
    std::string err() const { return mErr.text(); }

private:
    class tcRedirection
    {
    public:
        explicit tcRedirection(int aDescriptor)
            : mDescriptor(aDescriptor),
              mFile(std::tmpfile()),
              mSaved(-1)
        {
            flushAll();
            if (mFile != nullptr)
            {
                mSaved = ::dup(mDescriptor);
                ::dup2(::fileno(mFile), mDescriptor);
            }
        }
        ~tcRedirection()
        {
            restore();
            if (mFile != nullptr)
            {
                std::fclose(mFile);
            }
        }
        tcRedirection(const tcRedirection&) = delete;
        tcRedirection& operator=(const tcRedirection&) = delete;

        void restore()
        {
            if (mSaved >= 0)
            {
                flushAll();
                ::dup2(mSaved, mDescriptor);
                ::close(mSaved);
                mSaved = -1;
            }
        }
        std::string text() const
        {
            std::string all;
            if (mFile == nullptr)
            {
                return all;
            }
            char buffer[4096];
            ssize_t got = 0;
            off_t at = 0;
            while ((got = ::pread(::fileno(mFile), buffer, sizeof buffer, at)) > 0)
            {
                all.append(buffer, static_cast<std::size_t>(got));
                at += got;
            }
            return all;
        }

    private:
        static void flushAll()
        {
            std::cout.flush();
            std::cerr.flush();
            std::fflush(stdout);
            std::fflush(stderr);
        }

        int mDescriptor;
        std::FILE* mFile;
        int mSaved;
    };

    tcRedirection mOut;
    tcRedirection mErr;
};
