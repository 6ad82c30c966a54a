#pragma once
// String: the runtime's text type and the string value (type code sym::kString).
// Text is 8-bit bytes with a terminating zero; lengths and positions count bytes
// and positions that scripts see are 1-based. As a value a string reads as a
// number ("%d" / "%f" readings), compares case-insensitively in mode 0 and by
// byte value in mode 1, and offers the string methods and the chunk
// expressions (char, word, item, line ranges) with in-place editing.
//
// A text holds at most kMaxLength characters. Building a longer one through the
// C++ operations (constructors, append, +, format) keeps the first kMaxLength
// characters and writes an alert; the script methods that would make a longer
// text change nothing and write an alert.
//
// Storage: the empty text uses a shared zero byte, a text of up to 63
// characters a pool slot, a longer one the heap (with room to grow, so that
// repeated appends stay linear).
#include <cstdint>
#include <string_view>
#include <vector>

#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class Datum;

// A chunk range: byte offsets [start, end) in a text. With `filler` (only when
// extending) the range is empty and the filler goes in at `start` first.
struct ChunkRange {
    struct FillerRun {
        char character;
        int32_t count;
    };
    int32_t start = 0;
    int32_t end = 0;
    std::vector<FillerRun> filler;
    int64_t fillerLength = 0;
    // The filler alone passes String::kMaxLength: `filler` is incomplete and
    // `fillerLength` counts up to the triple that passed it.
    bool tooLong = false;
};

class String final : public ObjectBase, public PoolAllocated {
  public:
    static constexpr int32_t kMaxLength = 16 * 1024 * 1024;

    String() noexcept : ObjectBase(sym::kString) {}
    String(const char* text); // null: the empty text
    String(const char* text, int32_t count);
    explicit String(std::string_view text);
    String(const String& other);
    String(String&& other) noexcept;
    // Characters first..last (1-based, inclusive): the whole text when first or
    // last is below 1; last beyond the end counts as the end; empty when first
    // is beyond the end or last < first.
    String(const String& other, int32_t first, int32_t last);
    ~String() override;

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);

    String& append(std::string_view text);
    String& append(const String& other) { return append(other.view()); }
    String& append(const char* text) { return append(std::string_view(text == nullptr ? "" : text)); }
    String& operator+=(const String& other) { return append(other.view()); }
    String& operator+=(const char* text) { return append(text); }
    friend String operator+(const String& a, const String& b);
    friend String operator+(const String& a, const char* b);
    friend String operator+(const char* a, const String& b);

    // Exact, byte-wise equality (see equalsIgnoreCase for the other kind).
    friend bool operator==(const String& a, const String& b) { return a.view() == b.view(); }
    friend bool operator==(const String& a, const char* b) {
        return a.view() == std::string_view(b == nullptr ? "" : b);
    }

    int32_t length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    const char* c_str() const { return text_; }
    std::string_view view() const { return {text_, static_cast<std::size_t>(length_)}; }
    // The byte at a 0-based index; 0 outside the text.
    char operator[](int32_t index) const { return index >= 0 && index < length_ ? text_[index] : '\0'; }

    // Replaces the text with the printf-style formatting of the arguments.
    String& format(const char* pattern, ...) __attribute__((format(printf, 2, 3)));
    // Lowers ASCII letters in place.
    void toLower();

    // Comparison of ASCII letters without regard to case: sign of the first
    // difference, the shorter text first when one is a prefix of the other.
    static int compareIgnoreCase(std::string_view a, std::string_view b);
    static bool equalsIgnoreCase(std::string_view a, std::string_view b) { return compareIgnoreCase(a, b) == 0; }
    // 1-based position of the first occurrence of needle in haystack, letters
    // compared without case; 0 when absent (1 for an empty needle).
    static int32_t offsetOf(std::string_view haystack, std::string_view needle);

    // Number readings: a decimal integer or a decimal float at the start of the
    // text after white space (an optional sign; trailing characters ignored).
    // Integers beyond 32 bits saturate; floats are read in single precision.
    bool isInteger() override;
    bool isFloat() override;
    int32_t toInteger() override;
    double toFloat() override;

    // Counts: lines are split at CR (an empty text is one line), items at the
    // item delimiter (one item when the delimiter is empty), words are runs of
    // characters other than space, tab, CR and LF.
    int32_t lineCount() const;
    int32_t itemCount() const;
    int32_t wordCount() const;

    // Chunk expressions. The arguments are triples (chunk type, first, last),
    // applied outermost first; the chunk type is sym::kChar, kWord, kLine or
    // kItem, as an integer or a symbol. `extend` fills in spaces, CRs or item
    // delimiters where a char, line or item chunk lies beyond the text.
    ChunkRange resolveChunkRange(int tripleCount, Datum* const* args, bool extend) const;
    String getChunk(int tripleCount, Datum* const* args) const;
    // Edits in place; false (text unchanged, alert) when the text would grow
    // beyond kMaxLength.
    bool setChunk(int tripleCount, Datum* const* args, const String& value);
    bool putAfterChunk(int tripleCount, Datum* const* args, const String& value);
    bool putBeforeChunk(int tripleCount, Datum* const* args, const String& value);
    void deleteChunk(int tripleCount, Datum* const* args);

    // The value operations.
    String toString() override; // the text in double quotes
    ObjectBase* duplicate() override;
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    Datum getProp(int32_t propId) override;

    // The text a value contributes to string methods: a string's own text, the
    // string form of anything else.
    static String textOf(const Datum& value);

  private:
    void assign(std::string_view text);
    void adopt(char* text, int32_t length, int32_t capacity) noexcept;
    void freeBuffer() noexcept;
    // Replaces [from, to) with the filler runs and then `insert`; the caller has
    // checked the resulting length.
    void replaceRange(int32_t from, int32_t to, const std::vector<ChunkRange::FillerRun>& filler,
                      std::string_view insert);
    // Whether a script edit may make a text of `length` characters; alerts if not.
    static bool fitsLimit(int64_t length);
    String slice(const ChunkRange& range) const;
    void applyTriple(ChunkRange& range, int32_t type, int32_t first, int32_t last, bool extend) const;
    bool editChunk(int32_t from, int32_t to, const ChunkRange& range, std::string_view insert);
    Datum lastChunk(int32_t chunkType, int32_t count) const;
    bool callChunkMethod(int32_t methodId, int argc, Datum& result, Datum* const* args);

    char* text_ = const_cast<char*>(kEmptyText);
    int32_t length_ = 0;
    // Bytes available for characters in a heap buffer; 0 for the shared empty
    // text and pool slots.
    int32_t capacity_ = 0;

    static constexpr const char* kEmptyText = "";
};
static_assert(fitsPoolSlot<String>);

} // namespace kestrel::values
