/*
 * Keeps symbol ids and names in two maps that registerSymbol fills together, so each id has one
 * name and each name one id. Interning looks a name up first and registers it under the next free
 * id only when it is new. The name map's keys point into the strings of the id map, which
 * therefore has to outlive them.
 */
#include "values/SymbolTable.h"

#include <cstdint>
#include <iterator>

#include "values/Datum.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

namespace {

struct BuiltinSymbol {
    int32_t id;
    const char* name;
};

constexpr BuiltinSymbol kBuiltinSymbols[] = {
#define KESTREL_SYMBOL(id, constant, name) {id, name},
#include "values/BuiltinSymbols.inc"
#undef KESTREL_SYMBOL
};
static_assert(std::size(kBuiltinSymbols) == sym::kBuiltinCount);

} // namespace

bool SymbolTable::registerSymbol(int32_t id, std::string_view name) {
    // Refusing id 0 lets idOfName use 0 for "not registered".
    if (id == 0 || namesById_.contains(id) || idsByName_.contains(name)) return false;
    const auto stored = namesById_.emplace(id, String(name)).first;
    // The key views the stored copy, not the caller's `name`, whose characters may be gone after
    // the call.
    idsByName_.emplace(stored->second.view(), id);
    return true;
}

int32_t SymbolTable::idOfName(std::string_view name) const {
    const auto found = idsByName_.find(name);
    return found == idsByName_.end() ? 0 : found->second;
}

const String& SymbolTable::nameOfId(int32_t id) const {
    const auto found = namesById_.find(id);
    return found == namesById_.end() ? noName_ : found->second;
}

void SymbolTable::registerBuiltinSymbols() {
    for (const BuiltinSymbol& symbol : kBuiltinSymbols)
        registerSymbol(symbol.id, symbol.name);
}

void SymbolTable::clear() {
    // Cleared first, because its keys view strings owned by `namesById_`.
    idsByName_.clear();
    namesById_.clear();
    nextSymbolId_ = sym::kFirstFreeId;
}

int32_t SymbolTable::intern(std::string_view name) {
    const int32_t known = idOfName(name);
    if (known != 0) return known;
    const int32_t id = nextSymbolId_;
    // At the last id the counter stays: later names then find it taken.
    if (nextSymbolId_ < INT32_MAX) ++nextSymbolId_;
    registerSymbol(id, name);
    return id;
}

SymbolTable& symbolTable() {
    // Never destroyed: symbols printed during program exit still find their names.
    static SymbolTable* table = new SymbolTable();
    return *table;
}

Datum internSymbol(std::string_view name) { return symbolValue(symbolTable().intern(name)); }

} // namespace kestrel::values
