#pragma once
// The probe command (see Probe.h). Where the tool links the encoder's Ogg
// library it runs kmvtool-probe as a child process and passes its output on;
// without that library the probe runs in the tool's own process.
#include <ostream>
#include <string>
#include <vector>

namespace kestrel::kmvtool {

// The probe's exit code, or 1 when the probe program cannot be run (it is
// looked for beside the running program, then where the installation keeps it).
int runProbeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace kestrel::kmvtool
