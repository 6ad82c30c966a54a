/*
 * Implements a symbol value that holds an id and fetches its name from the symbol table only when
 * printing or comparing needs it. The name is then kept in a private buffer until the destructor
 * frees it, so duplicates, which share the object, share that buffer too.
 */
#include "values/SymbolObject.h"

#include <cstring>

#include "values/Datum.h"
#include "values/String.h"
#include "values/SymbolTable.h"
#include "values/TextBuffer.h"

namespace kestrel::values {

SymbolObject::~SymbolObject() {
    if (name_ != nullptr) detail::freeText(name_, nameLength_);
}

std::string_view SymbolObject::name() {
    if (name_ == nullptr) {
        const String& registered = symbolTable().nameOfId(id_);
        nameLength_ = registered.length();
        name_ = detail::allocateText(nameLength_);
        // The extra byte is the closing zero. An empty name gets the shared buffer, which must not
        // be written.
        if (nameLength_ > 0) std::memcpy(name_, registered.c_str(), static_cast<std::size_t>(nameLength_) + 1);
    }
    return {name_, static_cast<std::size_t>(nameLength_)};
}

String SymbolObject::toString() { return "#" + String(name()); }

ObjectBase* SymbolObject::duplicate() {
    addRef();
    return this;
}

int SymbolObject::compare(const Datum& other, int /*mode*/) {
    if (other.typeCode() != sym::kSymbol) return kIncomparable;
    auto* symbol = static_cast<SymbolObject*>(other.object());
    if (symbol->id_ == id_) return 0;
    const int byName = String::compareIgnoreCase(name(), symbol->name());
    if (byName != 0) return byName;
    // Falling back to the ids keeps the order consistent when two different symbols have equal
    // names.
    return id_ < symbol->id_ ? -1 : 1;
}

Datum symbolValue(int32_t id) { return Datum(new SymbolObject(id), adoptRef); }

} // namespace kestrel::values
