// kmvtool-probe: the probe command of kmvtool in a process of its own.
#include <iostream>

#include "tools/kmvtool/Probe.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kestrel::kmvtool::runProbe(args, std::cout, std::cerr);
}
