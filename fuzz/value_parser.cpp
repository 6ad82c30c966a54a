// Text from outside (the settings file) read as a value: any input parses to a
// value or to void without crashing, running away or reading past the text,
// with either property-list kind; the string form of the result reads back
// too; and nothing is leaked from the object pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "values/Datum.h"
#include "values/ObjectPool.h"
#include "values/String.h"
#include "values/SymbolTable.h"
#include "values/ValueParser.h"

using namespace kestrel::values;

namespace {

// Stand-ins for the engine's resolvers, so the sprite and member forms are
// parsed to their end.
Datum anySprite(int32_t channel) { return Datum(channel); }
Datum anyMember(const Datum& member, int32_t castLib) { return Datum(castLib == 0 ? member : Datum(castLib)); }

} // namespace

// The parser recurses, so nested inputs keep making allocation stacks that
// were never seen before, and AddressSanitizer keeps every distinct stack for
// good: with its default 30 frames the process grew by about 0.5 GB for each
// million inputs after the first half million (its quarantine's 256 MB full
// by then). Four frames still name the allocating function and its callers
// while the number of distinct stacks stays bounded (ASAN_OPTIONS overrides).
extern "C" const char* __asan_default_options() { return "malloc_context_size=4"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // New names from the input stay in the symbol table: start afresh now and then.
    if (symbolTable().size() < sym::kBuiltinCount || symbolTable().size() > 20000) {
        symbolTable().clear();
        symbolTable().registerBuiltinSymbols();
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int32_t liveBefore = objectPool().liveCount();
    const int32_t symbolsBefore = symbolTable().size();
    for (const bool arrayKind : {false, true}) {
        ValueParserSettings settings;
        settings.parsedPropListKind = arrayKind;
        settings.resolveSprite = size % 2 == 0 ? anySprite : nullptr;
        settings.resolveMember = size % 2 == 0 ? anyMember : nullptr;
        const Datum result = parseValue(text, settings);
        const String form = result.toString();
        const Datum again = parseValue(form.view(), settings);
        static_cast<void>(again.toString());
    }
    // Names that the input interned hold pool slots in the symbol table; with
    // none added, every slot must be back.
    if (symbolTable().size() == symbolsBefore && objectPool().liveCount() != liveBefore) std::abort();
    return 0;
}
