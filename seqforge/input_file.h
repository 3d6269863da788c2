// Inputs of seqforge (timing sources, compiled files): opened only when they are regular files, read with checks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct tsFileCloser
{
    void operator()(std::FILE* apFile) const { std::fclose(apFile); }
};
using tcInputFile = std::unique_ptr<std::FILE, tsFileCloser>;

enum class teInputStatus
{
    eeRead,        // opened (and, for a record, read without error)
    eeUnopenable,  // the system refused to open it (reason: the system's text)
    eeRefused,     // not a regular file: a FIFO, device or directory could hang the tool or feed it without end
    eeReadFailed,  // a read failed (reason: the system's text)
};

struct tsInputProblem
{
    teInputStatus status = teInputStatus::eeRead;
    std::string reason;
};

// Opens aPath for reading without waiting on a FIFO; empty, with the problem, when it is not a readable regular
// file.
tcInputFile OpenRegularFile(const char* apPath, tsInputProblem& arProblem);

// What a compiled file holds, up to the record that its description lays out.
struct tsInputRecord
{
    std::vector<std::uint8_t> bytes;  // at most the record's size; fewer when the file is shorter
    std::uint64_t fileSize = 0;       // the whole file's, a longer one included
};

// Reads up to aRecordSize bytes of a regular file; false, with the problem, when it could not be opened or a read
// failed. The buffer grows with what the file holds, not with what a description claims.
bool ReadInputRecord(const char* apPath, std::uint64_t aRecordSize, tsInputRecord& arRecord, tsInputProblem& arProblem);
