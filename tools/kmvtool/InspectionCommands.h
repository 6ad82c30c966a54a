#pragma once
// The commands that read containers: list, check and extract. They need no
// drawing or encoding library, so every build of the tool has them.
#include "tools/kmvtool/CommandSupport.h"

namespace kestrel::kmvtool {

// list FILE [--cast LIST]: one line per block.
int runList(const Options& options, std::ostream& out, std::ostream& err, const std::string& mediaDir);
// check FILE [--cast LIST]: exit 1 with the first fault.
int runCheck(const Options& options, std::ostream& out, std::ostream& err, const std::string& mediaDir);
// extract FILE DIR [--cast LIST]: every block as a file in DIR.
int runExtract(const Options& options, std::ostream& out, std::ostream& err, const std::string& mediaDir);

} // namespace kestrel::kmvtool
