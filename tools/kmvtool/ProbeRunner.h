#pragma once
// Runs kmvtool-probe (see Probe.h) as a child process and passes its output on.
#include <ostream>
#include <string>
#include <vector>

namespace kestrel::kmvtool {

// The probe program beside the running one, else the one the build made.
// Its exit code, or 1 when it cannot be run.
int runProbeProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace kestrel::kmvtool
