// The seqforge command line: options, the output description in force, command dispatch and exit status.
#include "seqforge/command_line.h"

#include <getopt.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "seqforge/core_commands.h"
#include "seqforge/data_fields.h"
#include "seqforge/dump_command.h"
#include "seqforge/timing_compiler.h"

namespace
{

struct tsOptions
{
    const char* descriptionPath = nullptr;
    std::uint32_t address = 0;  // 0: no core address given
    const char* inputPath = nullptr;
    bool helpWanted = false;  // --help: the full help on standard output, and nothing else runs
};

// Everything a command needs: the parsed options, its word as typed, the assembler and the description.
struct tsInvocation
{
    const tsOptions& options;
    const char* commandWord;
    tcTimingCompiler& compiler;
    const tsDataField* dataFields;  // nullptr when a -d file could not be read
};

void PrintUsage(const char* aProgramName)
{
    std::fprintf(stderr, "Usage: %s [-d timing_def] [-a FPGAAddr] [-i infile] <command>\n", aProgramName);
    std::fputs("Supported Commands\n"
               "    compile        : compile a .tim file and write to outfile .bin\n"
               "    load           : load a .tim or .ctf file to FPGA\n"
               "    decode         : decode microcode loaded in FPGA\n"
               "    cat            : clear and trap PC\n"
               "    setjump        : set jump address\n"
               "\n",
               stderr);
}

// -h and the errors keep the short usage above word for word, though it lags behind the commands; --help tells
// all of it.
void PrintHelp(const char* aProgramName)
{
    std::printf("Usage: %s [-d timing_def] [-a FPGAAddr] [-i infile] <command>\n", aProgramName);
    std::fputs("Assembles timing sources for the FPGA's timing-generator core, loads them into the core and prints\n"
               "its microcode.\n"
               "\n"
               "Options:\n"
               "  -d timing_def  lay the compiled timing file out by this description file (default: built-in);\n"
               "                 load, dump and verify need the one compile used\n"
               "  -a FPGAAddr    physical address of the timing-generator core, hexadecimal (0x optional)\n"
               "  -i infile      the timing source (compile) or the compiled timing file (load, dump, verify)\n"
               "  -h             the short usage on standard error, exit status 255; its command list keeps its\n"
               "                 old words: compile writes a .ctf (no .bin), load reads only a compiled timing\n"
               "                 file, and cat is not implemented\n"
               "  --help         this text, exit status 0\n"
               "\n"
               "Commands (upper or lower case):\n"
               "  compile  -i     assemble infile into a .ctf and a .lst file beside it (the last three characters\n"
               "                  of infile replaced), also when it has errors; without a description in force\n"
               "                  only the .lst; exit status: the number of errors\n"
               "  load     -a -i  load a compiled timing file (never a timing source) into the core's microcode\n"
               "                  RAM and print it; a size or checksum that does not fit the description is warned\n"
               "                  of first\n"
               "  decode   -a     print the microcode that the core's RAM holds\n"
               "  dump     -i     print a compiled timing file's header, symbol tables and microcode\n"
               "  verify   -a -i  compare the core's RAM with the file's program: 0 when it matches, 1 when not\n"
               "  cat      -a     not implemented: prints a notice and leaves the core alone\n"
               "  setjump  -a     not implemented: prints a notice and leaves the core alone\n"
               "\n"
               "Refused command lines and unreadable files end with status 255. See seqforge(1).\n",
               stdout);
}

void ReportError(const char* aMessage) { std::fprintf(stderr, "%s\n", aMessage); }

// False when the run ends here (help, or an unknown option), with everything already printed.
bool ParseOptions(int argc, char** argv, tsOptions& aOptions)
{
    const char* programName = argc > 0 ? argv[0] : "seqforge";
    optind = 0;                         // glibc re-initialises the parser completely on 0, so every run starts afresh
    constexpr int kHelpOption = 0x100;  // beyond every option letter
    const option longOptions[] = {{"help", no_argument, nullptr, kHelpOption}, {nullptr, 0, nullptr, 0}};
    int option;
    while ((option = getopt_long(argc, argv, "d:a:i:h", longOptions, nullptr)) != -1)
    {
        switch (option)
        {
        case kHelpOption:
            aOptions.helpWanted = true;
            break;
        case 'd':
            aOptions.descriptionPath = optarg;
            break;
        case 'a':
            aOptions.address = ParseCoreAddress(optarg);
            break;
        case 'i':
            aOptions.inputPath = optarg;
            break;
        case 'h':
            PrintUsage(programName);
            return false;
        default:
            std::fprintf(stderr, "Unknown option '%c' (%d)\n", option, option);
            PrintUsage(programName);
            return false;
        }
    }
    return true;
}

// The compiled file and the listing are named after the input by replacing its last three characters
// (seq.tim gives seq.ctf, seq.txt too). A path shorter than three characters has nothing to replace, so it
// keeps all of its characters and gets a dot and the extension appended (a gives a.ctf).
std::string OutputFileName(const char* aInputPath, const char* aExtension)
{
    constexpr std::size_t kReplacedCharacters = 3;
    std::string name(aInputPath);
    if (name.size() < kReplacedCharacters)
    {
        return name + "." + aExtension;
    }
    return name.replace(name.size() - kReplacedCharacters, kReplacedCharacters, aExtension);
}

// Whether two paths name one file: the same text, or the same file reached through links.
bool SameFile(const std::string& aFirst, const char* apSecond)
{
    if (aFirst == apSecond)
    {
        return true;
    }
    struct stat first = {};
    struct stat second = {};
    return stat(aFirst.c_str(), &first) == 0 && stat(apSecond, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// False, with the message, when an output would overwrite the source or the description: nothing is written then.
bool OutputsSpareTheInputs(const tsInvocation& aRun, const std::string& aCompiledName, const std::string& aListingName)
{
    const char* inputs[] = {aRun.options.inputPath, aRun.options.descriptionPath};
    const char* roles[] = {"input", "output description"};
    for (const std::string& output : {aCompiledName, aListingName})
    {
        for (std::size_t i = 0; i < std::size(inputs); ++i)
        {
            if (inputs[i] != nullptr && SameFile(output, inputs[i]))
            {
                std::fprintf(stderr, "Refusing to compile: output file %s is the %s %s\n", output.c_str(), roles[i],
                             inputs[i]);
                return false;
            }
        }
    }
    return true;
}

int RunCompile(const tsInvocation& aRun)
{
    const char* inputPath = aRun.options.inputPath;
    if (inputPath == nullptr)
    {
        ReportError("infile not specified");
        return -1;
    }
    const std::string compiledName = OutputFileName(inputPath, "ctf");
    const std::string listingName = OutputFileName(inputPath, "lst");
    if (!OutputsSpareTheInputs(aRun, compiledName, listingName))
    {
        return -1;
    }
    int result = aRun.compiler.CompileTimingFile(inputPath, aRun.dataFields);
    // Both files are written whatever the result, so that a faulty source can still be studied. Without a
    // description no compiled file is written: that too is an output missing, and the previous file stays.
    const bool compiledFileFailed = aRun.compiler.GenerateOutputFile(compiledName.c_str(), aRun.dataFields) != 0;
    const bool listingFailed = aRun.compiler.WriteListingFile(listingName.c_str()) != 0;
    // An output that was not written is an error of its own; an input that was not read stays -1.
    if (result >= 0)
    {
        result += static_cast<int>(compiledFileFailed) + static_cast<int>(listingFailed);
    }
    return result;
}

// What a command that reads a compiled file needs, checked in this order: the core address (for a command that
// drives the core), the input and a description in force, which sizes and picks apart the file. False, with
// the message, when one is missing.
bool HasCompiledFileArguments(const tsInvocation& aRun, const char* aVerb, bool aNeedsAddress)
{
    if (aNeedsAddress && aRun.options.address == 0)
    {
        std::fprintf(stderr, "Cannot %s without specifying FPGA address\n", aVerb);
        return false;
    }
    if (aRun.options.inputPath == nullptr)
    {
        ReportError("infile not specified");
        return false;
    }
    if (aRun.dataFields == nullptr)
    {
        std::fprintf(stderr, "Cannot %s without an output description\n", aVerb);
        return false;
    }
    return true;
}

int RunLoad(const tsInvocation& aRun)
{
    if (!HasCompiledFileArguments(aRun, "load", true))
    {
        return -1;
    }
    return RunLoadCommand(aRun.options.address, aRun.options.inputPath, aRun.dataFields);
}

int RunVerify(const tsInvocation& aRun)
{
    if (!HasCompiledFileArguments(aRun, "verify", true))
    {
        return -1;
    }
    return RunVerifyCommand(aRun.options.address, aRun.options.inputPath, aRun.dataFields);
}

int RunDump(const tsInvocation& aRun)
{
    if (!HasCompiledFileArguments(aRun, "dump", false))
    {
        return -1;
    }
    return RunDumpCommand(aRun.compiler, aRun.options.inputPath, aRun.dataFields);
}

int RunDecode(const tsInvocation& aRun)
{
    if (aRun.options.address == 0)
    {
        ReportError("Cannot decode without specifying FPGA address");
        return -1;
    }
    return RunDecodeCommand(aRun.options.address);
}

// cat and setjump are announced but not implemented: they only check for an address and say so.
int ReportNotImplemented(const tsInvocation& aRun, const char* aMissingAddressMessage)
{
    int status = 0;
    if (aRun.options.address == 0)
    {
        ReportError(aMissingAddressMessage);
        status = -1;
    }
    std::printf("%s not yet implemented\n", aRun.commandWord);
    return status;
}

int RunCat(const tsInvocation& aRun)
{
    return ReportNotImplemented(aRun, "Cannot clear and trap without specifying FPGA address");
}

int RunSetJump(const tsInvocation& aRun)
{
    return ReportNotImplemented(aRun, "Cannot setjump without specifying FPGA address");
}

struct tsCommand
{
    const char* word;
    std::size_t comparedCharacters;  // a longer argument that begins with these characters matches too
    int (*run)(const tsInvocation&);
};

// Tried in this order; the first match wins.
constexpr tsCommand kCommands[] = {
    {"compile", 7, RunCompile}, {"load", 4, RunLoad}, {"decode", 5, RunDecode}, {"cat", 3, RunCat},
    {"setjump", 7, RunSetJump}, {"dump", 4, RunDump}, {"verify", 6, RunVerify},
};

int RunCommand(int argc, char** argv, const tsOptions& aOptions, tcTimingCompiler& aCompiler)
{
    if (optind >= argc)
    {
        std::fputs("Not enough arguments\n", stderr);
        return -1;
    }
    const char* commandWord = argv[optind];

    std::unique_ptr<tcDataFieldList> descriptionFromFile;
    const tsDataField* dataFields = DefaultDataFields();
    if (aOptions.descriptionPath != nullptr)
    {
        descriptionFromFile = BuildDataFieldsFromDescFile(aOptions.descriptionPath);
        dataFields = descriptionFromFile ? descriptionFromFile->fields() : nullptr;
    }

    for (const tsCommand& command : kCommands)
    {
        if (strncasecmp(commandWord, command.word, command.comparedCharacters) == 0)
        {
            return command.run({aOptions, commandWord, aCompiler, dataFields});
        }
    }
    std::fprintf(stderr, "Unknown command %s\n", commandWord);
    return -1;
}

// A process reports its status modulo 256, so an error count of 256 would read as success: counts above 255
// are held at 255. Negative results become what the process would report for them (-1 gives 255).
int ToExitStatus(int aResult)
{
    constexpr int kHighestStatus = 255;
    if (aResult > kHighestStatus)
    {
        return kHighestStatus;
    }
    return static_cast<int>(static_cast<unsigned>(aResult) & static_cast<unsigned>(kHighestStatus));
}

}  // namespace

std::uint32_t ParseCoreAddress(const char* aText)
{
    // Hex digits only, after an optional "0x": trailing text, a sign or blanks make the address unparsable, as a
    // partly read address would map another core through /dev/mem.
    const char* digits = aText;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    {
        digits += 2;
    }
    if (*digits == '\0' || std::strspn(digits, "0123456789abcdefABCDEF") != std::strlen(digits))
    {
        return 0;
    }
    errno = 0;
    const unsigned long long address = std::strtoull(digits, nullptr, 16);
    // An address beyond 32 bits names no core of this board; treat it like an unparsable one.
    if (errno == ERANGE || address > std::numeric_limits<std::uint32_t>::max())
    {
        return 0;
    }
    return static_cast<std::uint32_t>(address);
}

int RunSeqforge(int argc, char** argv)
{
    // Built before the options are parsed; all assembler messages go to standard output.
    const auto compiler = std::make_unique<tcTimingCompiler>(&std::printf);
    tsOptions options;
    int result = -1;
    if (ParseOptions(argc, argv, options))
    {
        if (options.helpWanted)
        {
            PrintHelp(argc > 0 ? argv[0] : "seqforge");
            result = 0;
        }
        else
        {
            result = RunCommand(argc, argv, options, *compiler);
        }
    }
    std::fflush(stdout);
    return ToExitStatus(result);
}
