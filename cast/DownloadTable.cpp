/*
 * Looks an address up by scanning eight constant slots and returns a view of the matching bytes.
 */
#include "cast/DownloadTable.h"

#include <array>
#include <string>
#include <vector>

#include "values/String.h"

namespace kestrel::cast {

namespace {

struct DownloadSlot {
    bool finished = false;
    std::string address;
    std::vector<std::uint8_t> bytes;
};

// Never filled: the player makes no downloads.
const std::array<DownloadSlot, 8> slots{};

} // namespace

std::span<const std::uint8_t> finishedDownload(std::string_view address) {
    // Default-built slots have `finished` false, which ends the test early, so the loop falls
    // through to the empty span.
    for (const DownloadSlot& slot : slots)
        if (slot.finished && !slot.bytes.empty() && values::String::equalsIgnoreCase(slot.address, address))
            return slot.bytes;
    return {};
}

} // namespace kestrel::cast
