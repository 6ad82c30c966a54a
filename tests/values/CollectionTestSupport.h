#pragma once
// Helpers for the collection, geometry and parser tests: values written in
// their string form, method calls that report whether they were handled, and
// string forms as std::string.
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/values/ValuesTest.h"
#include "values/Datum.h"
#include "values/ValueParser.h"

namespace kestrel::values::testing {

// The value a text stands for, property lists of the map kind.
inline Datum parsed(std::string_view text) { return parseValue(text, ValueParserSettings{}); }
// The same with property lists of the array kind.
inline Datum parsedArray(std::string_view text) {
    ValueParserSettings settings;
    settings.parsedPropListKind = true;
    return parseValue(text, settings);
}

inline std::string str(const Datum& value) { return std::string(value.toString().view()); }

struct CallOutcome {
    bool handled = false;
    Datum result;
};

// Calls `method` on `target` as a script would (through call(), flag true),
// keeping the handled answer; the result holds `result` before the call.
inline CallOutcome invoke(const Datum& target, int32_t method, std::vector<Datum> args, Datum result) {
    std::vector<Datum*> pointers;
    for (Datum& arg : args)
        pointers.push_back(&arg);
    CallOutcome outcome;
    outcome.result = result;
    outcome.handled =
        target.object()->call(method, static_cast<int>(args.size()), outcome.result, pointers.data(), true);
    return outcome;
}

// The same with a void result before the call.
inline CallOutcome invoke(const Datum& target, int32_t method, std::initializer_list<Datum> args = {}) {
    return invoke(target, method, std::vector<Datum>(args), Datum());
}

} // namespace kestrel::values::testing
