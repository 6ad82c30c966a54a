#pragma once
// The media tool's commands: build, list, check, extract, sheet, probe, icon.
// A build without the drawing libraries (Windows) has list, check, extract and
// probe; it refuses the others with exit code 2 and says why.
#include <ostream>
#include <string>
#include <vector>

namespace kestrel::kmvtool {

// Runs one command line (without the program name). Messages go to out and
// err; the result is the exit code: 0 success, 1 failure, 2 bad usage.
// defaultMediaDir is where build looks for media/ and the others for the cast
// list when no --media or --cast is given.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const std::string& defaultMediaDir);

} // namespace kestrel::kmvtool
