#include "tools/kmvtool/Probe.h"
#include "tools/kmvtool/ProbeRunner.h"

namespace kestrel::kmvtool {

// No encoder library here: the player's readers share the process.
int runProbeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runProbe(args, out, err);
}

} // namespace kestrel::kmvtool
