// Counts and chunk expressions of strings.
#include <algorithm>
#include <cstring>

#include "platform/Alert.h"
#include "values/Datum.h"
#include "values/String.h"
#include "values/SymbolObject.h"
#include "values/ValueSettings.h"

namespace kestrel::values {

namespace {

// Lines break at a carriage return alone, so in text with "\r\n" breaks the line feed becomes the
// first character of the next line.
constexpr std::string_view kLineDelimiter = "\r";

bool isWordSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// 1 + the non-overlapping occurrences of `delimiter`; 1 for an empty delimiter.
int32_t countSegments(std::string_view text, std::string_view delimiter) {
    // Without this test the loop below would never end: an empty delimiter matches at every
    // position and the search would advance by zero.
    if (delimiter.empty()) return 1;
    int32_t count = 1;
    // The search resumes after the whole match, so the text "aaa" with delimiter "aa" has one
    // match and counts 2. Empty text still counts as one segment.
    for (std::size_t at = text.find(delimiter); at != std::string_view::npos;
         at = text.find(delimiter, at + delimiter.size())) {
        ++count;
    }
    return count;
}

// Position of the next delimiter that lies wholly inside [from, end), or -1.
int32_t findDelimiter(std::string_view text, int32_t from, int32_t end, std::string_view delimiter) {
    // The window is cut at `end` before searching, so a longer delimiter that straddles the end is
    // not found. The offset inside the window is then shifted by `from` to become a position in
    // the whole text.
    const std::string_view window = text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(end - from));
    const std::size_t at = window.find(delimiter);
    return at == std::string_view::npos ? -1 : from + static_cast<int32_t>(at);
}

// Collects the padding an edit needs as runs of one character, merging a run with the previous one
// when the character is the same. The 64-bit count lets callers pass distances near INT32_MAX.
// Past the limit `fillerLength` keeps its oversized value, which makes the length check in
// editChunk refuse the edit.
void addFiller(ChunkRange& range, char character, int64_t count) {
    if (count <= 0 || range.tooLong) return;
    range.fillerLength += count;
    if (range.fillerLength > String::kMaxLength) {
        // Nothing is built from here on; resolving stops at this triple.
        range.tooLong = true;
        return;
    }
    if (!range.filler.empty() && range.filler.back().character == character) {
        range.filler.back().count += static_cast<int32_t>(count);
    } else {
        range.filler.push_back({character, static_cast<int32_t>(count)});
    }
}

// Narrows the range to characters `first` to `last`, counted from 1 within the current range. For
// "hello", 2 to 4 gives start 1 and end 4, the text "ell". A `last` beyond the range keeps the old
// end, and a `last` below `first` gives the empty range just before character `first`.
void applyChar(ChunkRange& range, int32_t first, int32_t last, bool extend) {
    const int32_t n = range.end - range.start;
    if (first > n) {
        range.start = range.end;
        // One less than the gap, because the inserted text itself takes position `first`:
        // character 8 of a 5-character range needs 8 - 5 - 1 = 2 spaces. Character 6 needs none,
        // and addFiller ignores a zero count.
        if (extend) addFiller(range, ' ', int64_t{first} - n - 1);
        return;
    }
    // The new start stays in a local until the end is set, since `range.start + last` must use the
    // old start.
    const int32_t start = range.start + first - 1;
    if (last < first) {
        range.end = start;
    } else if (last <= n) {
        range.end = range.start + last;
    }
    range.start = start;
}

// Words are maximal runs of non-space characters; scanning stops at the range end.
void applyWord(std::string_view text, ChunkRange& range, int32_t first, int32_t last) {
    int32_t at = range.start;
    int32_t index = 0;
    int32_t firstStart = -1;
    while (at < range.end) {
        while (at < range.end && isWordSpace(text[static_cast<std::size_t>(at)]))
            ++at;
        if (at >= range.end) break;
        ++index;
        const int32_t wordStart = at;
        while (at < range.end && !isWordSpace(text[static_cast<std::size_t>(at)]))
            ++at;
        if (index == first) {
            firstStart = wordStart;
            // Decided as soon as word `first` is found, because an earlier `last` has already been
            // passed and could not match any more. The result is an insertion point before the
            // word.
            if (last < first) {
                range.start = range.end = wordStart;
                return;
            }
        }
        if (index == last && firstStart >= 0) {
            range.start = firstStart;
            range.end = at;
            return;
        }
    }
    // Fewer than `first` words: the empty range at the end; fewer than `last`:
    // from word `first` to the end.
    range.start = firstStart >= 0 ? firstStart : range.end;
}

// Lines and items: segment k starts right after the (k - 1)-th delimiter.
void applySegments(std::string_view text, ChunkRange& range, std::string_view delimiter, int32_t first, int32_t last,
                   bool extend) {
    if (delimiter.empty()) {
        // No delimiter: the range is one segment, and nothing can extend it.
        if (first > 1) range.start = range.end;
        return;
    }
    const auto delimiterLength = static_cast<int32_t>(delimiter.size());
    int32_t segmentStart = range.start;
    for (int32_t index = 1; index < first; ++index) {
        const int32_t at = findDelimiter(text, segmentStart, range.end, delimiter);
        if (at < 0) {
            range.start = range.end;
            // When the search fails at `index`, the range holds exactly `index` segments, so
            // `first - index` delimiters are due. For item 5 of "a,b" it fails at index 2 and adds
            // three commas, and text placed after "a,b,,," is the fifth item.
            if (extend) addFiller(range, delimiter[0], int64_t{first} - index);
            return;
        }
        segmentStart = at + delimiterLength;
    }
    if (last < first) {
        range.start = range.end = segmentStart;
        return;
    }
    int32_t end = range.end;
    int32_t from = segmentStart;
    // The 64-bit index cannot overflow when `last` is INT32_MAX. A missing delimiter ends the loop
    // with `end` still at the range end: in "a,b,c", items 2 to 2 give [2, 3) and items 2 to 9
    // give [2, 5).
    for (int64_t index = first; index <= last; ++index) {
        const int32_t at = findDelimiter(text, from, range.end, delimiter);
        if (at < 0) break;
        if (index == last) {
            end = at;
            break;
        }
        from = at + delimiterLength;
    }
    range.start = segmentStart;
    range.end = end;
}

// Accepts the chunk type as a plain id or as a symbol. Any other value yields 0, which matches no
// case in applyTriple and leaves the range as it was.
int32_t chunkTypeOf(const Datum& value) {
    if (value.isInteger()) return value.toInteger();
    if (value.typeCode() == sym::kSymbol) return static_cast<SymbolObject*>(value.object())->id();
    return 0;
}

} // namespace

// Takes 64 bits so that callers can add lengths without overflow. It only tests and alerts, so
// callers must ask before they change the text.
bool String::fitsLimit(int64_t length) {
    if (length <= kMaxLength) return true;
    String message;
    message.format("a text of %lld characters is longer than the limit of %d; the text is unchanged",
                   static_cast<long long>(length), kMaxLength);
    platform::alert(message.view());
    return false;
}

int32_t String::lineCount() const { return countSegments(view(), kLineDelimiter); }

int32_t String::itemCount() const { return countSegments(view(), valueSettings().itemDelimiter.view()); }

// Counts the steps from space to non-space, so leading, trailing and repeated spaces add nothing.
// The result agrees with the numbering in applyWord, which lastChunk relies on.
int32_t String::wordCount() const {
    int32_t count = 0;
    bool inWord = false;
    for (const char c : view()) {
        const bool space = isWordSpace(c);
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

// Narrows the range by one triple. Numbers below 1 and unknown types leave the range as the
// previous triple left it.
void String::applyTriple(ChunkRange& range, int32_t type, int32_t first, int32_t last, bool extend) const {
    if (first < 1 || last < 1) return;
    switch (type) {
    case sym::kChar:
        applyChar(range, first, last, extend);
        break;
    case sym::kWord:
        applyWord(view(), range, first, last);
        break;
    case sym::kLine:
        applySegments(view(), range, kLineDelimiter, first, last, extend);
        break;
    case sym::kItem:
        applySegments(view(), range, valueSettings().itemDelimiter.view(), first, last, extend);
        break;
    default:
        break;
    }
}

ChunkRange String::resolveChunkRange(int tripleCount, Datum* const* args, bool extend) const {
    ChunkRange range;
    range.end = length_;
    for (int i = 0; i < tripleCount && !range.tooLong; ++i) {
        applyTriple(range, chunkTypeOf(*args[3 * i]), args[3 * i + 1]->toInteger(), args[3 * i + 2]->toInteger(),
                    extend);
    }
    return range;
}

String String::slice(const ChunkRange& range) const {
    return String(
        view().substr(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.end - range.start)));
}

String String::getChunk(int tripleCount, Datum* const* args) const {
    return slice(resolveChunkRange(tripleCount, args, false));
}

bool String::editChunk(int32_t from, int32_t to, const ChunkRange& range, std::string_view insert) {
    const int64_t newLength = int64_t{length_} - (to - from) + range.fillerLength + static_cast<int64_t>(insert.size());
    if (!fitsLimit(newLength)) return false;
    replaceRange(from, to, range.filler, insert);
    return true;
}

bool String::setChunk(int tripleCount, Datum* const* args, const String& value) {
    const ChunkRange range = resolveChunkRange(tripleCount, args, true);
    return editChunk(range.start, range.end, range, value.view());
}

// Passing the range end twice makes the replaced span empty, so the edit only inserts. When filler
// was needed the range is already empty, and putting before or after it has the same effect.
bool String::putAfterChunk(int tripleCount, Datum* const* args, const String& value) {
    const ChunkRange range = resolveChunkRange(tripleCount, args, true);
    return editChunk(range.end, range.end, range, value.view());
}

bool String::putBeforeChunk(int tripleCount, Datum* const* args, const String& value) {
    const ChunkRange range = resolveChunkRange(tripleCount, args, true);
    return editChunk(range.start, range.start, range, value.view());
}

// Resolves without extending, so a chunk past the end is an empty range and nothing is deleted or
// padded.
void String::deleteChunk(int tripleCount, Datum* const* args) {
    const ChunkRange range = resolveChunkRange(tripleCount, args, false);
    if (range.start < range.end) replaceRange(range.start, range.end, {}, {});
}

// `count` must be the number of chunks of this type, as it serves as both first and last number.
Datum String::lastChunk(int32_t chunkType, int32_t count) const {
    ChunkRange range;
    range.end = length_;
    applyTriple(range, chunkType, count, count, false);
    return Datum(new String(slice(range)), adoptRef);
}

bool String::callChunkMethod(int32_t methodId, int argc, Datum& result, Datum* const* args) {
    if (argc < 3) return true;
    // The editing methods carry the new text as one extra last argument: four arguments are one
    // triple and a text, while three are refused below.
    const bool editing = methodId != sym::kGetChunk && methodId != sym::kDelChunk;
    const int chunkArgs = editing ? argc - 1 : argc;
    // An incomplete triple is refused rather than read past the arguments.
    if (chunkArgs % 3 != 0) return false;
    const int triples = chunkArgs / 3;
    switch (methodId) {
    case sym::kGetChunk:
        result = Datum(new String(getChunk(triples, args)), adoptRef);
        break;
    case sym::kDelChunk:
        deleteChunk(triples, args);
        break;
    case sym::kSetChunk:
        setChunk(triples, args, textOf(*args[argc - 1]));
        break;
    case sym::kPutAfterChunk:
        putAfterChunk(triples, args, textOf(*args[argc - 1]));
        break;
    default: // kPutBeforeChunk
        putBeforeChunk(triples, args, textOf(*args[argc - 1]));
        break;
    }
    return true;
}

} // namespace kestrel::values
