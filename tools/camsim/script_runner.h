// tcScriptRunner: runs script lines against a loaded board, one result line per command.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "framekit/abstract_handler.h"
#include "framekit/edge_delivery.h"
#include "framekit/gpio_edge_source.h"
#include "camsim/script_hardware.h"
#include "framekit/sensor_board.h"

namespace camsim
{

class tcScriptRunner
{
public:
    // The board and the hardware it runs on must outlive the runner; sensorType is what the plug-in's sensorType
    // answered.
    tcScriptRunner(RozEdarur::tcSensorBoard& board, tcScriptHardware& hardware, int sensorType, std::ostream& results);
    ~tcScriptRunner();

    // Runs every line; stops at the first line that fails and answers false (after its "! line N:" result).
    bool run(std::istream& script);

private:
    // Executes one command line; returns its result text, throws std::runtime_error for a bad line.
    std::string execute(const std::string& line);
    std::string boardOperation(const std::string& name, std::istream& arguments);
    std::string frameworkOperation(const std::string& name, std::istream& arguments, bool& known);

    RozEdarur::tcSensorBoard& m_board;
    tcScriptHardware& m_hardware;
    int m_sensorType;
    std::ostream& m_results;
    std::map<std::string, RozEdarur::tcAbstractHandler*> m_commands;
    RozEdarur::tcAbstractHandler* m_chainHead = nullptr;
    // Null when the board has no trigger input.
    std::unique_ptr<RozEdarur::tcGpioEdgeSource> m_edges;
    std::unique_ptr<RozEdarur::tcEdgeDelivery> m_delivery;
    std::string m_lastResult;
};

}  // namespace camsim
