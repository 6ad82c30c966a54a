#pragma once
// The symbol value (type code sym::kSymbol): a symbol id. Prints as "#" and the
// registered name, compares with other symbols by name without regard to case
// and is shared rather than copied by duplicate().
#include <string_view>

#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class SymbolObject final : public ObjectBase, public PoolAllocated {
  public:
    explicit SymbolObject(int32_t id) noexcept : ObjectBase(sym::kSymbol), id_(id) {}
    ~SymbolObject() override;

    int32_t id() const { return id_; }

    String toString() override;
    ObjectBase* duplicate() override;
    // Another symbol: 0 for the same id, else by name ignoring case, and by id
    // when the names are equal (two ids never compare equal). Anything else: -10.
    int compare(const Datum& other, int mode) override;

  private:
    // The registered name, copied from the symbol table on first use.
    std::string_view name();

    int32_t id_;
    int32_t nameLength_ = 0;
    char* name_ = nullptr;
};
static_assert(fitsPoolSlot<SymbolObject>);

// A new symbol value for the id.
Datum symbolValue(int32_t id);

} // namespace kestrel::values
