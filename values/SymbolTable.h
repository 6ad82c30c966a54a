#pragma once
// The two-way map between symbol ids and names. Names compare without regard to
// ASCII letter case ("LOC" and "loc" are one name) and keep the case they were
// registered with. Id 0 names nothing. One process-wide table; main thread only.
#include <cstdint>
#include <map>
#include <string_view>

#include "values/String.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class Datum;

class SymbolTable {
  public:
    // True when neither the id nor the name (case ignored) is registered yet.
    bool registerSymbol(int32_t id, std::string_view name);
    // The id of the name (case ignored); 0 when it is not registered.
    int32_t idOfName(std::string_view name) const;
    // The registered name; the empty text when the id has none.
    const String& nameOfId(int32_t id) const;
    // Registers the 264 built-in names with their fixed ids 100..363.
    void registerBuiltinSymbols();
    // Empties the table and sets the next free id back to sym::kFirstFreeId.
    void clear();
    int32_t size() const { return static_cast<int32_t>(namesById_.size()); }

    // The id that interning gives to the next new name.
    int32_t nextSymbolId() const { return nextSymbolId_; }
    void setNextSymbolId(int32_t id) { nextSymbolId_ = id; }

    // The id of `name`, registering it under nextSymbolId() (which then grows by
    // one) when it is new. If that id is already taken the name stays
    // unregistered, and the id is still returned and used up.
    int32_t intern(std::string_view name);

  private:
    struct NameLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return String::compareIgnoreCase(a, b) < 0; }
    };

    std::map<int32_t, String> namesById_;
    // Keys view the names held by namesById_, which never move or change.
    std::map<std::string_view, int32_t, NameLess> idsByName_;
    int32_t nextSymbolId_ = sym::kFirstFreeId;
    const String noName_;
};

// The process-wide table (empty until the movie registers the built-in names).
SymbolTable& symbolTable();

// A new symbol value for `name`, interned in the process-wide table.
Datum internSymbol(std::string_view name);

} // namespace kestrel::values
