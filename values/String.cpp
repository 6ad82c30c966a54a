/*
 * Stores text in one of three kinds of buffer and builds copying, editing, searching and number
 * reading on top. Operations that need a new buffer fill it first, then release the old one with
 * freeBuffer() and install the new one with adopt(), so the source may lie in the old text. The
 * pair length_ and capacity_ records which kind of buffer is held: a positive capacity_ means the
 * heap, otherwise length_ separates a pool slot from the shared empty text. Number readings go
 * through two parsers that leave their output untouched on failure.
 */
#include "values/String.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Alert.h"
#include "values/Datum.h"
#include "values/NumericRules.h"
#include "values/OutOfMemory.h"
#include "values/SymbolObject.h"
#include "values/TextBuffer.h"

namespace kestrel::values {

namespace detail {

// The length excludes the terminator, which the caller writes. For length 0 the result is a shared
// literal that must not be written to.
char* allocateText(int32_t length) {
    if (length == 0) return const_cast<char*>("");
    if (length <= kPoolTextLength) {
        return static_cast<char*>(objectPool().allocate(static_cast<std::size_t>(length) + 1));
    }
    return allocateHeapText(length);
}

char* allocateHeapText(int32_t capacity) {
    auto* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(capacity) + 1));
    if (text == nullptr) outOfMemory();
    return text;
}

// The length must fall in the same class as at allocation, because it alone decides between pool
// and heap; a mismatch would hand a pool slot to free() or a heap block to the pool.
void freeText(char* text, int32_t length) noexcept {
    if (length == 0) return;
    if (length <= kPoolTextLength) {
        objectPool().release(text);
    } else {
        std::free(text);
    }
}

} // namespace detail

namespace {

// The range from tab to CR also takes in line feed, vertical tab and form feed. These tests do not
// depend on the locale and accept negative char values.
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lengths beyond the limit are cut, with an alert.
int32_t limitLength(std::size_t wanted) {
    if (wanted <= static_cast<std::size_t>(String::kMaxLength)) return static_cast<int32_t>(wanted);
    // format() calls back into this function, but the message is far below the limit, so the
    // nested call returns at once.
    String message;
    message.format("a text of %llu characters was cut to %d", static_cast<unsigned long long>(wanted), String::kMaxLength);
    platform::alert(message.view());
    return String::kMaxLength;
}

// Addresses are compared as integers because ordering pointers into unrelated buffers has no
// defined result. The end is inclusive, so an empty piece at the terminator counts as inside.
bool pointsInto(const char* pointer, const char* buffer, int32_t bytes) {
    const auto p = reinterpret_cast<std::uintptr_t>(pointer);
    const auto b = reinterpret_cast<std::uintptr_t>(buffer);
    return p >= b && p <= b + static_cast<std::uintptr_t>(bytes);
}

// The decimal integer at the start of `text` (after white space, with an
// optional sign), saturated to 32 bits.
bool readInteger(std::string_view text, int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i]))
        ++i;
    bool negative = false;
    // The sign must be followed directly by a digit: "-5" reads as -5, while "-" and "- 5" fail.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !isDigit(text[i])) return false;
    int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // Capping at 2^32 keeps the next multiplication by 10 well inside 64 bits however many
        // digits follow, yet stays beyond both 32-bit limits, so the clamp below still saturates.
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), int64_t{1} << 32);
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(std::clamp<int64_t>(signedValue, INT32_MIN, INT32_MAX));
    return true;
}

// The decimal float at the start of `text`: [sign] digits [. digits] [e [sign]
// digits], with at least one digit before the exponent. No hexadecimal, no
// infinity or NaN names. Read in single precision.
bool readFloat(std::string_view text, double& value) {
    std::size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i]))
        ++i;
    const std::size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is scanned with a separate index and accepted only if it has a digit. Thus
        // "2e" and "2e+x" read as 2 with the rest ignored, rather than failing.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            for (i = j; i < text.size() && isDigit(text[i]);)
                ++i;
        }
    }
    // strtof needs a terminated copy of exactly the accepted characters.
    const std::string copy(text.substr(begin, i - begin));
    // Passing through float rounds the value: "0.1" becomes about 0.1000000015 as a double.
    value = static_cast<double>(std::strtof(copy.c_str(), nullptr));
    return true;
}

// Position of needle in haystack from `from` with letters compared without case,
// or npos. Long needles use Knuth-Morris-Pratt so that no input is quadratic.
std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle) {
    const std::size_t n = haystack.size();
    const std::size_t m = needle.size();
    if (m == 0) return 0;
    if (m > n) return std::string_view::npos;
    if (m <= 32) {
        const char first = lowerAscii(needle[0]);
        // Writing the bound as i + m <= n avoids a subtraction on unsigned sizes. The lowered
        // first letter rejects most positions cheaply, and the short needle bounds the work per
        // position.
        for (std::size_t i = 0; i + m <= n; ++i) {
            if (lowerAscii(haystack[i]) != first) continue;
            std::size_t k = 1;
            while (k < m && lowerAscii(haystack[i + k]) == lowerAscii(needle[k]))
                ++k;
            if (k == m) return i;
        }
        return std::string_view::npos;
    }
    // border[j] is the length of the longest proper prefix of the needle's first j characters that
    // is also their suffix, ignoring case. For a needle starting with "abab", border[4] is 2.
    std::vector<std::size_t> border(m + 1, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && lowerAscii(needle[i]) != lowerAscii(needle[k]))
            k = border[k];
        if (lowerAscii(needle[i]) == lowerAscii(needle[k])) ++k;
        border[i + 1] = k;
    }
    // On a mismatch k falls back through the borders while i never moves back, which keeps the
    // scan linear. Returning at k == m also keeps needle[k] in range.
    for (std::size_t i = 0, k = 0; i < n; ++i) {
        while (k > 0 && lowerAscii(haystack[i]) != lowerAscii(needle[k]))
            k = border[k];
        if (lowerAscii(haystack[i]) == lowerAscii(needle[k])) ++k;
        if (k == m) return i + 1 - m;
    }
    return std::string_view::npos;
}

} // namespace

// ---- Storage ----------------------------------------------------------------

String::String(const char* text) : String(std::string_view(text == nullptr ? "" : text)) {}

// The text needs no terminator, since exactly `count` bytes are taken, zero bytes included. Null
// or a count below 1 gives the empty text.
String::String(const char* text, int32_t count)
    : String(std::string_view(text == nullptr || count <= 0 ? "" : text,
                              text == nullptr || count <= 0 ? 0 : static_cast<std::size_t>(count))) {}

// The member initialisers have already set up the empty text, which assign() relies on because it
// reads length_ and frees the previous buffer.
String::String(std::string_view text) : ObjectBase(sym::kString) { assign(text); }

String::String(const String& other) : ObjectBase(sym::kString) { assign(other.view()); }

String::String(String&& other) noexcept : ObjectBase(sym::kString) {
    // The buffer changes hands without a copy. The source must then be reset to the shared empty
    // text, or both destructors would free the same buffer.
    adopt(other.text_, other.length_, other.capacity_);
    other.text_ = const_cast<char*>(kEmptyText);
    other.length_ = 0;
    other.capacity_ = 0;
}

String::String(const String& other, int32_t first, int32_t last) : ObjectBase(sym::kString) {
    if (first < 1 || last < 1) {
        assign(other.view());
    } else if (first <= other.length_ && last >= first) {
        // For "hello" with first 2 and last 9, last becomes 5 and substr(1, 4) gives "ello". When
        // neither branch runs, the members keep their empty defaults.
        last = std::min(last, other.length_);
        assign(other.view().substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
    }
}

String::~String() { freeBuffer(); }

String& String::operator=(const String& other) {
    if (this != &other) assign(other.view());
    return *this;
}

String& String::operator=(String&& other) noexcept {
    // Without this test a string moved onto itself would free its own text and end up empty.
    if (this != &other) {
        freeBuffer();
        adopt(other.text_, other.length_, other.capacity_);
        other.text_ = const_cast<char*>(kEmptyText);
        other.length_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

String& String::operator=(const char* text) {
    assign(std::string_view(text == nullptr ? "" : text));
    return *this;
}

// Takes ownership of `text` without releasing what was held before, so callers run freeBuffer()
// first or start from the empty text. A heap buffer must come with its positive capacity, anything
// else with 0.
void String::adopt(char* text, int32_t length, int32_t capacity) noexcept {
    text_ = text;
    length_ = length;
    capacity_ = capacity;
}

// Leaves a valid empty string behind, so a second call does nothing. Code that still needs the old
// length must save it first.
void String::freeBuffer() noexcept {
    if (capacity_ > 0) {
        std::free(text_);
    } else {
        detail::freeText(text_, length_);
    }
    adopt(const_cast<char*>(kEmptyText), 0, 0);
}

void String::assign(std::string_view text) {
    const int32_t length = limitLength(text.size());
    // A text of equal length is overwritten in place, keeping buffer, capacity and terminator.
    // memmove is needed because the source may overlap this very text.
    if (length == length_ && length > 0) {
        std::memmove(text_, text.data(), static_cast<std::size_t>(length));
        return;
    }
    // The new buffer is filled before the old one goes: `text` may lie in it.
    char* buffer = detail::allocateText(length);
    if (length > 0) {
        std::memcpy(buffer, text.data(), static_cast<std::size_t>(length));
        buffer[length] = '\0';
    }
    freeBuffer();
    // Heap capacity is exact here, so the first append after an assignment reallocates; spare room
    // appears only from then on.
    adopt(buffer, length, length > detail::kPoolTextLength ? length : 0);
}

String& String::append(std::string_view text) {
    if (text.empty()) return *this;
    const int32_t length = limitLength(static_cast<std::size_t>(length_) + text.size());
    // When the limit cuts the result, this is less than text.size(), and only the part that fits
    // is copied.
    const auto added = static_cast<std::size_t>(length - length_);
    // Only heap buffers can pass this test, as pool texts have capacity 0. A piece starting in the
    // string's own buffer takes the other path, where the old buffer lives until both copies are
    // done.
    if (capacity_ >= length && !pointsInto(text.data(), text_, capacity_)) {
        std::memcpy(text_ + length_, text.data(), added);
    } else {
        int32_t capacity = 0;
        char* buffer = nullptr;
        // Leaving a pool slot gives an exact heap buffer because capacity_ is 0: 60 + 10
        // characters allocate 70. One more character then allocates max(71, 105) = 105.
        if (length > detail::kPoolTextLength) {
            // Grow by half again so that appending piece by piece stays linear.
            capacity = std::max(length, static_cast<int32_t>(
                                            std::min<int64_t>(int64_t{capacity_} + capacity_ / 2, String::kMaxLength)));
            buffer = detail::allocateHeapText(capacity);
        } else {
            buffer = detail::allocateText(length);
        }
        std::memcpy(buffer, text_, static_cast<std::size_t>(length_));
        std::memcpy(buffer + length_, text.data(), added);
        // freeBuffer() resets length_ to 0, while the lines after the branch still need the old
        // length to stand until they replace it.
        const int32_t oldLength = length_;
        freeBuffer();
        adopt(buffer, oldLength, capacity);
    }
    length_ = length;
    text_[length_] = '\0';
    return *this;
}

String operator+(const String& a, const String& b) {
    String result(a);
    result.append(b.view());
    return result;
}

String operator+(const String& a, const char* b) {
    String result(a);
    result.append(std::string_view(b == nullptr ? "" : b));
    return result;
}

String operator+(const char* a, const String& b) {
    String result(a);
    result.append(b.view());
    return result;
}

String& String::format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    // The first vsnprintf uses up `args`, so a second pass over the arguments needs its own copy.
    va_copy(again, args);
    char small[100];
    const int needed = std::vsnprintf(small, sizeof small, pattern, args);
    va_end(args);
    if (needed < 0) {
        // The C library could not format it at all (for instance beyond 2^31 bytes).
        platform::alert("a text could not be formatted");
        assign({});
    } else if (static_cast<std::size_t>(needed) < sizeof small) {
        assign(std::string_view(small, static_cast<std::size_t>(needed)));
    } else {
        // `needed` excludes the terminator, so 99 characters fit the small buffer and 100 come
        // here. The size passed below makes vsnprintf stop at the cut length. The old text is
        // freed only afterwards, so an argument may point into this string.
        const int32_t length = limitLength(static_cast<std::size_t>(needed));
        char* buffer =
            length > detail::kPoolTextLength ? detail::allocateHeapText(length) : detail::allocateText(length);
        std::vsnprintf(buffer, static_cast<std::size_t>(length) + 1, pattern, again);
        freeBuffer();
        adopt(buffer, length, length > detail::kPoolTextLength ? length : 0);
    }
    va_end(again);
    return *this;
}

void String::toLower() {
    for (int32_t i = 0; i < length_; ++i)
        text_[i] = lowerAscii(text_[i]);
}

// Requires 0 <= from <= to <= length_. Replacing 1..3 of "abcde" with "XYZ" gives added = 3,
// newLength = 5 - 2 + 3 = 6 and a tail of 2, hence "aXYZde".
void String::replaceRange(int32_t from, int32_t to, const std::vector<ChunkRange::FillerRun>& filler,
                          std::string_view insert) {
    int64_t fillerLength = 0;
    for (const auto& run : filler)
        fillerLength += run.count;
    const int64_t added = fillerLength + static_cast<int64_t>(insert.size());
    const auto newLength = static_cast<int32_t>(int64_t{length_} - (to - from) + added);
    const auto writeInsertion = [&](char* at) {
        for (const auto& run : filler) {
            std::memset(at, run.character, static_cast<std::size_t>(run.count));
            at += run.count;
        }
        if (!insert.empty()) std::memmove(at, insert.data(), insert.size());
    };
    const auto tail = static_cast<std::size_t>(length_ - to);

    // The same length: overwrite in place.
    if (added == to - from) {
        if (added > 0) writeInsertion(text_ + from);
        return;
    }
    // A heap buffer that still fits the new text well: shift the tail in place.
    if (capacity_ > 0 && newLength > detail::kPoolTextLength && newLength <= capacity_ &&
        int64_t{newLength} * 4 >= capacity_ && !pointsInto(insert.data(), text_, capacity_)) {
        // The tail moves before the insertion is written, which could otherwise overwrite it; its
        // old and new places may overlap, hence memmove.
        std::memmove(text_ + from + added, text_ + to, tail);
        writeInsertion(text_ + from);
        length_ = newLength;
        text_[length_] = '\0';
        return;
    }
    // A new buffer is also taken when the text would fill less than a quarter of its heap buffer:
    // with capacity 1000, 250 characters stay in place and 249 move. A shrinking text gets an
    // exact capacity, a growing one half its old length extra, so 200 growing to 210 allocates
    // 300.
    int32_t capacity = 0;
    char* buffer = nullptr;
    if (newLength > detail::kPoolTextLength) {
        capacity = newLength;
        if (newLength > length_) {
            capacity = std::max(
                newLength, static_cast<int32_t>(std::min<int64_t>(int64_t{length_} + length_ / 2, String::kMaxLength)));
        }
        buffer = detail::allocateHeapText(capacity);
    } else {
        buffer = detail::allocateText(newLength);
    }
    // `insert` may point into the old text, which stays intact until all three parts are copied.
    // An empty result is the shared literal and is not written.
    if (newLength > 0) {
        std::memcpy(buffer, text_, static_cast<std::size_t>(from));
        writeInsertion(buffer + from);
        std::memcpy(buffer + from + added, text_ + to, tail);
        buffer[newLength] = '\0';
    }
    freeBuffer();
    adopt(buffer, newLength, capacity);
}

// ---- Comparison and search ----------------------------------------------------

int String::compareIgnoreCase(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Comparing as unsigned char places bytes from 128 up after ASCII. Lowering also affects
        // order against punctuation: "Z" sorts after "_" here, though its byte value is smaller.
        const auto x = static_cast<unsigned char>(lowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(lowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Searching "Hello" for "LL" finds index 2 and returns 3, which leaves 0 free to mean absent.
int32_t String::offsetOf(std::string_view haystack, std::string_view needle) {
    const std::size_t position = findIgnoreCase(haystack, needle);
    return position == std::string_view::npos ? 0 : static_cast<int32_t>(position) + 1;
}

// ---- Value operations ---------------------------------------------------------

bool String::isInteger() {
    int32_t value = 0;
    return readInteger(view(), value);
}

bool String::isFloat() {
    double value = 0.0;
    return readFloat(view(), value);
}

// Unreadable text gives 0 just as "0" does; isInteger() tells them apart.
int32_t String::toInteger() {
    int32_t value = 0;
    return readInteger(view(), value) ? value : 0;
}

double String::toFloat() {
    double value = 0.0;
    return readFloat(view(), value) ? value : 0.0;
}

String String::toString() {
    String quoted;
    // The length is at least 2, so the buffer is always writable. If the limit cuts it, characters
    // of the text are dropped and the closing quote remains.
    const int32_t length = limitLength(static_cast<std::size_t>(length_) + 2);
    char* buffer = detail::allocateText(length);
    buffer[0] = '"';
    std::memcpy(buffer + 1, text_, static_cast<std::size_t>(length - 2));
    buffer[length - 1] = '"';
    buffer[length] = '\0';
    quoted.adopt(buffer, length, length > detail::kPoolTextLength ? length : 0);
    return quoted;
}

ObjectBase* String::duplicate() { return new String(*this); }

// The mode matters only between two strings. Against a number the text is read as that number's
// type, so "1.9" meets an integer as 1, and text without a leading number is incomparable.
int String::compare(const Datum& other, int mode) {
    ObjectBase* object = other.object();
    if (object == this) return 0;
    switch (object->typeCode()) {
    case sym::kString: {
        const std::string_view otherText = static_cast<String*>(object)->view();
        if (mode == 0) return compareIgnoreCase(view(), otherText);
        const int result = view().compare(otherText);
        // string_view::compare promises only a sign, so the result is reduced to -1, 0 or 1.
        return result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    case sym::kInteger: {
        int32_t value = 0;
        return readInteger(view(), value) ? detail::compareIntegers(value, object->toInteger()) : kIncomparable;
    }
    case sym::kFloat: {
        double value = 0.0;
        return readFloat(view(), value) ? detail::compareWithTolerance(value, object->toFloat()) : kIncomparable;
    }
    default:
        return kIncomparable;
    }
}

// The text always enters as a float, even "3", and the float value's own arithmetic does the work.
// Text that does not start with a number yields an empty Datum.
Datum String::arithmetic(int32_t op, const Datum& other) {
    double value = 0.0;
    if (!readFloat(view(), value)) return Datum();
    const Datum number(value);
    return number.object()->arithmetic(op, other);
}

String String::textOf(const Datum& value) {
    // A string is copied directly because its toString() would add the double quotes.
    if (value.typeCode() == sym::kString) return *static_cast<String*>(value.object());
    return value.toString();
}

} // namespace kestrel::values
