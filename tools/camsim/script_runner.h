// tcScriptRunner: runs camsim's script lines against a loaded board, one result line per command.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "abstract_handler.h"
#include "edge_delivery.h"
#include "emulated_board.h"
#include "gpio_edge_source.h"
#include "hardware_commands.h"
#include "sensor_board.h"

namespace camsim
{

class tcScriptRunner
{
public:
    // The board and the emulated board it runs on must outlive the runner; sensorType is what the plug-in's
    // sensorType answered.
    tcScriptRunner(RozEdarur::tcSensorBoard& board, emu::tcEmulatedBoard& hardware, int sensorType,
                   std::ostream& results);
    ~tcScriptRunner();

    // Runs every line; stops at the first line that fails and answers false (after its "! line N:" result).
    bool run(std::istream& script);

private:
    // Executes one command line; returns its result text, throws std::runtime_error for a bad line.
    std::string execute(const std::string& line);
    std::string boardOperation(const std::string& name, std::istream& arguments);
    std::string frameworkOperation(const std::string& name, std::istream& arguments, bool& known);

    RozEdarur::tcSensorBoard& m_board;
    emu::tcEmulatedBoard& m_hardware;
    int m_sensorType;
    std::ostream& m_results;
    std::map<std::string, RozEdarur::tcAbstractHandler*> m_commands;
    RozEdarur::tcAbstractHandler* m_chainHead = nullptr;
    // Null when the board has no trigger input.
    std::unique_ptr<RozEdarur::tcGpioEdgeSource> m_edges;
    std::unique_ptr<RozEdarur::tcEdgeDelivery> m_delivery;
    std::string m_lastResult;
    tsHardwareRun m_run;
};

}  // namespace camsim
