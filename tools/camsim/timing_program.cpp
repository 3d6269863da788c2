// The timing program's subcommands: a compiled timing file read with the description it was written with.
#include "camsim/timing_program.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "camsim/script_arguments.h"
#include "seqforge/core_commands.h"
#include "seqforge/data_fields.h"
#include "sys/system.h"

namespace camsim
{

namespace
{

// The words a file's subcommand takes: the file, and the description file when it was not the built-in one.
struct tsTimingFile
{
    std::string path;
    std::unique_ptr<tcDataFieldList> description;  // none: the built-in description
    bool refused = false;                          // a description was named and could not be read (said why)

    const tsDataField* fields() const
    {
        return description != nullptr ? description->fields() : refused ? nullptr : DefaultDataFields();
    }
};

tsTimingFile timingFile(tcArguments& aArguments)
{
    tsTimingFile file;
    file.path = name(aArguments, "compiled timing file");
    if (const std::optional<tcArgument> description = aArguments.next())
    {
        file.description = BuildDataFieldsFromDescFile(spelled(*description).c_str());
        file.refused = file.description == nullptr;
    }
    return file;
}

}  // namespace

tsResult timingProgram(tcBoardSession& aSession, tcArguments& aArguments)
{
    const std::string subcommand = name(aArguments, "load FILE, verify FILE or dump");
    if (subcommand != "load" && subcommand != "verify" && subcommand != "dump")
    {
        throw std::runtime_error("timing " + subcommand + ": the subcommands are load FILE, verify FILE and dump");
    }
    if (!aSession.emulated())
    {
        // The board's own FPGA map has no timing-generator core; seqforge -a loads one where a design has it.
        throw std::runtime_error("timing " + subcommand +
                                 ": the emulated board's timing-generator core; on a board whose FPGA has one, run "
                                 "seqforge with its address (-a)");
    }
    const std::uint32_t core = aSession.emulator().timingCoreAddress();
    // seqforge reaches the core through the process's backend: this session's emulated board, for the command.
    const platform::tcInstalledSystem installed(aSession.emulator().system());
    int status = 0;
    if (subcommand == "dump")
    {
        status = RunDecodeCommand(core);
    }
    else
    {
        const tsTimingFile file = timingFile(aArguments);
        status = subcommand == "load" ? RunLoadCommand(core, file.path.c_str(), file.fields())
                                      : RunVerifyCommand(core, file.path.c_str(), file.fields());
    }
    // seqforge's lines before the result line.
    std::fflush(stdout);
    return resultOf({subcommand, static_cast<long long>(status)});
}

}  // namespace camsim
