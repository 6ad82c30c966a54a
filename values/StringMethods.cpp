// The script methods and properties of strings.
#include "values/Datum.h"
#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

namespace {

Datum truthValue(bool yes) { return yes ? oneValue() : zeroValue(); }

} // namespace

// Returns false for an unknown method or, where the count is checked, a wrong number of arguments.
// A text over the length limit still counts as a handled call.
bool String::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    switch (methodId) {
    case sym::kLength:
        if (argc != 0) return false;
        result = Datum(length_);
        return true;
    case sym::kIlk:
        result = Datum(new SymbolObject(sym::kString), adoptRef);
        return true;
    case sym::kConcat: {
        if (argc != 1) return false;
        const String text = textOf(*args[0]);
        // Checked before anything is built. A joined text over the limit gives a void result after
        // the alert.
        if (!fitsLimit(int64_t{length_} + text.length())) {
            result = Datum();
            return true;
        }
        // The text is appended to a copy, so the receiver stays as it was, unlike the put methods
        // below, which edit it in place.
        auto* joined = new String(*this);
        joined->append(text.view());
        result = Datum(joined, adoptRef);
        return true;
    }
    case sym::kPutAfter:
    case sym::kPutBefore: {
        if (argc != 1) return false;
        const String text = textOf(*args[0]);
        if (fitsLimit(int64_t{length_} + text.length())) {
            // An empty span at the end or at 0 makes the replacement a pure insertion.
            const int32_t at = methodId == sym::kPutAfter ? length_ : 0;
            replaceRange(at, at, {}, text.view());
        }
        result = Datum(*this);
        return true;
    }
    case sym::kContains:
        if (argc != 1) return false;
        // Offsets count from 1 and 0 means not found, so any non-zero offset is a match here,
        // while `kStarts` needs exactly 1.
        result = truthValue(offsetOf(view(), textOf(*args[0]).view()) != 0);
        return true;
    case sym::kStarts:
        if (argc != 1) return false;
        result = truthValue(offsetOf(view(), textOf(*args[0]).view()) == 1);
        return true;
    case sym::kOffset:
        if (argc != 1) return false;
        if (args[0]->typeCode() == sym::kString) {
            // The roles are reversed compared with `kContains`: the argument is the text searched
            // and the receiver is what is looked for. The type test above makes the cast valid.
            result = Datum(offsetOf(static_cast<String*>(args[0]->object())->view(), view()));
        } else {
            result = zeroValue();
        }
        return true;
    case sym::kChar:
    case sym::kChars:
        if (argc != 2) return false;
        result = Datum(new String(*this, args[0]->toInteger(), args[1]->toInteger()), adoptRef);
        return true;
    case sym::kLineCount:
        result = Datum(lineCount());
        return true;
    case sym::kItemCount:
        result = Datum(itemCount());
        return true;
    case sym::kWordCount:
        result = Datum(wordCount());
        return true;
    case sym::kGetChunk:
    case sym::kSetChunk:
    case sym::kDelChunk:
    case sym::kPutAfterChunk:
    case sym::kPutBeforeChunk:
        return callChunkMethod(methodId, argc, result, args);
    default:
        result = zeroValue();
        return false;
    }
}

Datum String::getProp(int32_t propId) {
    switch (propId) {
    case sym::kLength:
    case sym::kCharCount:
        return Datum(length_);
    case sym::kLineCount:
        return Datum(lineCount());
    case sym::kItemCount:
        return Datum(itemCount());
    case sym::kWordCount:
        return Datum(wordCount());
    case sym::kLastLine:
        // The count doubles as the number of the last line because both split at the same
        // delimiter. "a\r" has two lines, so its last line is empty.
        return lastChunk(sym::kLine, lineCount());
    case sym::kLastChar:
        // For empty text the number is 0, which applyTriple skips, leaving the empty range.
        return lastChunk(sym::kChar, length_);
    case sym::kLastWord:
        return lastChunk(sym::kWord, wordCount());
    case sym::kLastItem:
        // With an empty item delimiter the count is 1 and the last item is the whole text.
        return lastChunk(sym::kItem, itemCount());
    default: // ilk and the rest
        return ObjectBase::getProp(propId);
    }
}

} // namespace kestrel::values
