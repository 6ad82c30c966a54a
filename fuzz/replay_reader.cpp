// Replay files: any bytes are refused with a reason or read to their last
// whole record, and a run served from them, asking in the order the input's
// first bytes choose, ends as the replay ends or departs, never out of bounds.
//
// Seeds: `replay_reader` with KESTREL_REPLAY_READER_SEEDS=DIR writes a few
// replays made by the writer's own encoding (a start, a rally's input, a
// settings file read, a cut one) into DIR and ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "replay/ReplayReader.h"
#include "replay/ReplaySession.h"

using namespace kestrel::replay;
using kestrel::platform::MessageKind;
using kestrel::platform::WindowMessage;

namespace {

std::string seed(bool complete) {
    Header h;
    h.program = "kestrel 0.1";
    h.media = "0123456789abcdef 252026";
    h.date = "2024-05-01T10:00:00Z";
    h.run = "window";
    std::string out = headerText(h);
    CodingState state;
    const auto add = [&](Record r) { encodeRecord(r, state, out); };
    const auto reading = [&](int32_t ms) {
        Record r;
        r.kind = RecordKind::Clock;
        r.value = ms;
        add(r);
    };
    reading(98765432);
    Record file;
    file.kind = RecordKind::TextFile;
    file.name = "torvikset";
    file.text = "1 1 1 3 0 0";
    add(file);
    for (int32_t round = 0; round < 40; ++round) {
        WindowMessage m;
        m.kind = round % 7 == 0 ? MessageKind::PenDown : round % 7 == 1 ? MessageKind::PenUp : MessageKind::PenMove;
        m.x = 40 + round * 3;
        m.y = 300 - round * 5;
        add(inputRecord(m));
        reading(98765432 + round * 33);
        Record shown;
        shown.kind = RecordKind::FrameShown;
        shown.value = round * 33;
        add(shown);
        Record end;
        end.kind = RecordKind::RoundEnd;
        end.value = 98765432 + round * 33 + 16;
        add(end);
    }
    if (complete) {
        Record end;
        end.kind = RecordKind::End;
        add(end);
    } else {
        out.resize(out.size() - 5);
    }
    return out;
}

void writeSeeds(const std::string& folder) {
    std::ofstream(folder + "/whole.krp", std::ios::binary) << seed(true);
    std::ofstream(folder + "/cut.krp", std::ios::binary) << seed(false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KESTREL_REPLAY_READER_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto reader = ReplayReader::parse(std::vector<uint8_t>(data, data + size), error);
    if (!reader) {
        if (error.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    ReplaySession session(std::move(*reader), "fuzz.krp");
    int ended = 0;
    session.setOnEnd([&] { ++ended; });
    // The asks of a run, in an order the input chooses, until the replay ends.
    for (size_t i = 0; i < 100000 && ended == 0; ++i) {
        WindowMessage m;
        switch (data[i % size] % 5) {
        case 0:
            session.clockReading();
            break;
        case 1:
            session.nextInput(m);
            break;
        case 2:
            session.endRound([](const WindowMessage&) {});
            break;
        case 3:
            session.textFile("torvikset");
            break;
        default:
            session.frameShownMs(0);
            break;
        }
    }
    if (ended > 1) std::abort(); // the end is said once
    session.finish();
    return 0;
}
