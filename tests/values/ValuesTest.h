#pragma once
// Fixture for value tests: the built-in symbols are registered, the settings
// are the defaults, and every test must leave the pool's live count where it
// found it (no value leaked, none released twice).
#include <gtest/gtest.h>

#include <string>

#include "values/Datum.h"
#include "values/ObjectPool.h"
#include "values/String.h"
#include "values/SymbolTable.h"
#include "values/ValueSettings.h"

namespace kestrel::values::testing {

class ValuesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setConstantValues();
        resetValueSettings();
        liveAtStart_ = objectPool().liveCount();
        symbolTable().registerBuiltinSymbols();
    }
    void TearDown() override {
        symbolTable().clear();
        resetValueSettings();
        EXPECT_EQ(objectPool().liveCount(), liveAtStart_) << "pool slots leaked or released twice";
    }

  private:
    int32_t liveAtStart_ = 0;
};

// "ilk:string form", e.g. "integer:3", "float:3.5000", "void:<Void>".
inline std::string describe(const Datum& value) {
    return std::string(symbolTable().nameOfId(value.typeCode()).view()) + ":" + std::string(value.toString().view());
}

inline std::string text(const String& value) { return std::string(value.view()); }

} // namespace kestrel::values::testing
