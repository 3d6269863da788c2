// Fuzz target: camsim scripts run against the test plug-in on the emulated board.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "framekit/plugin_library.h"
#include "tests/fuzz/script_input.h"

namespace
{

// The plug-in reads its board files from the working directory: a copy of the example board's, loaded once.
RozEdarur::tcPluginLibrary& Plugin()
{
    static RozEdarur::tcPluginLibrary* library = []
    {
        std::filesystem::copy(FUZZ_EXAMPLES "/board", fuzz::ScratchDirectory(),
                              std::filesystem::copy_options::recursive);
        return new RozEdarur::tcPluginLibrary(FUZZ_TEST_PLUGIN);
    }();
    return *library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* apData, std::size_t aSize)
{
    RozEdarur::tcPluginLibrary& library = Plugin();
    fuzz::RunScriptInput([&library] { return library.makeSensor("/dev/spidev0.0"); }, library.sensorType(), apData,
                         aSize);
    return 0;
}
