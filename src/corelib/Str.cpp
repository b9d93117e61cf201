// The string object: memory rules, assignment, appending, extraction, searching,
// replacing and stripping.

#include "corelib/Str.h"

#include <cstring>

#include "corelib/Lib.h"

namespace {

// A length computed in the machine's size type plus one, saturating, so that an
// overflow reaches the allocation refusal instead of wrapping round.
size_t PlusOne(size_t value) {
    return value == SIZE_MAX ? SIZE_MAX : value + 1;
}

size_t SaturatingAdd(size_t a, size_t b) {
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

size_t SaturatingMul(size_t a, size_t b) {
    return (b != 0 && a > SIZE_MAX / b) ? SIZE_MAX : a * b;
}

} // namespace

void nuStr::Init() {
    length = 0;
    capacity = STR_ALLOC_BASE;
    data = inlineBuffer;
    inlineBuffer[0] = '\0';
}

nuStr::nuStr() {
    Init();
}

nuStr::nuStr(const nuStr& other) {
    Init();
    EnsureCapacity(PlusOne(static_cast<size_t>(other.length)), false);
    if (other.length > 0) {
        std::memcpy(data, other.data, static_cast<size_t>(other.length));
    }
    data[other.length] = '\0';
    length = other.length;
}

nuStr::nuStr(const char* text) {
    Init();
    if (text != nullptr) {
        const size_t textLength = std::strlen(text);
        EnsureCapacity(PlusOne(textLength));
        const int checked = nuLib::SizeToInt(textLength, "nuStr::nuStr");
        std::memcpy(data, text, textLength + 1);
        length = checked;
    }
}

nuStr::~nuStr() {
    FreeData();
}

nuStr& nuStr::operator=(const nuStr& other) {
    if (&other == this) {
        return *this;
    }
    EnsureCapacity(PlusOne(static_cast<size_t>(other.length)), false);
    if (other.length > 0) {
        std::memcpy(data, other.data, static_cast<size_t>(other.length));
    }
    data[other.length] = '\0';
    length = other.length;
    return *this;
}

nuStr& nuStr::operator=(const char* text) {
    if (text == nullptr) {
        Empty();
        return *this;
    }
    if (text == data) {
        return *this;
    }
    // A tail of our own text: move it forward in place, no allocation.
    if (data != nullptr && text > data && text <= data + length) {
        const int drop = static_cast<int>(text - data);
        int i = 0;
        for (; text[i] != '\0'; i++) {
            data[i] = text[i];
        }
        data[i] = '\0';
        length -= drop;
        return *this;
    }
    const size_t textLength = std::strlen(text);
    EnsureCapacity(PlusOne(textLength), false);
    const int checked = nuLib::SizeToInt(textLength, "nuStr::operator=");
    std::memcpy(data, text, textLength + 1);
    length = checked;
    return *this;
}

//
// Memory
//

void nuStr::ReAllocate(size_t amount, bool keepText) {
    const size_t remainder = amount % STR_ALLOC_GRAN;
    const size_t rounding = remainder != 0 ? STR_ALLOC_GRAN - remainder : 0;
    if (amount == 0 || amount > 0x7fffffffu || rounding > 0x7fffffffu - amount) {
        nuLib::Error("nuStr::ReAllocate: requested allocation cannot fit the 32-bit string buffer");
        return;
    }
    const int newSize = static_cast<int>(amount + rounding);
    char* block = new char[static_cast<size_t>(newSize)];
    if (keepText && data != nullptr) {
        data[length] = '\0';
        std::strcpy(block, data);
    } else {
        block[0] = '\0';
    }
    if (data != nullptr && data != inlineBuffer) {
        delete[] data;
    }
    data = block;
    capacity = newSize;
}

void nuStr::FreeData() {
    if (data != nullptr && data != inlineBuffer) {
        delete[] data;
        Init();
    }
}

void nuStr::Empty() {
    EnsureCapacity(1);
    data[0] = '\0';
    length = 0;
}

ptrdiff_t nuStr::OffsetOf(const char* text) const {
    if (data == nullptr || text < data || text >= data + capacity) {
        return -1;
    }
    return text - data;
}

//
// Appending and inserting
//

void nuStr::Append(const char* text) {
    if (text == nullptr) {
        return;
    }
    // Appending a piece of ourselves must survive the buffer moving.
    const ptrdiff_t self = OffsetOf(text);
    const size_t textLength = std::strlen(text);
    const size_t newLength = SaturatingAdd(static_cast<size_t>(length), textLength);
    EnsureCapacity(PlusOne(newLength));
    const int checked = nuLib::SizeToInt(newLength, "nuStr::Append");
    if (self >= 0) {
        text = data + self;
    }
    std::memmove(data + length, text, textLength);
    length = checked;
    data[length] = '\0';
}

void nuStr::Append(const char* text, int count) {
    if (text == nullptr || count <= 0) {
        return;
    }
    const ptrdiff_t self = OffsetOf(text);
    const size_t textLength = strnlen(text, static_cast<size_t>(count));
    const size_t newLength = SaturatingAdd(static_cast<size_t>(length), textLength);
    EnsureCapacity(PlusOne(newLength));
    const int checked = nuLib::SizeToInt(newLength, "nuStr::Append");
    if (self >= 0) {
        text = data + self;
    }
    std::memmove(data + length, text, textLength);
    length = checked;
    data[length] = '\0';
}

void nuStr::Append(char c) {
    EnsureCapacity(static_cast<size_t>(length) + 2);
    data[length] = c;
    length++;
    data[length] = '\0';
}

void nuStr::Insert(const char* text, int index) {
    if (text == nullptr) {
        return;
    }
    // Callers stay inside the text; an index outside it is clamped to its ends.
    if (index < 0) {
        index = 0;
    } else if (index > length) {
        index = length;
    }
    const ptrdiff_t self = OffsetOf(text);
    const size_t textLength = std::strlen(text);
    const size_t newLength = SaturatingAdd(static_cast<size_t>(length), textLength);
    EnsureCapacity(PlusOne(newLength));
    const int checked = nuLib::SizeToInt(newLength, "nuStr::Insert");
    if (textLength == 0) {
        return;
    }
    // Inserting our own text: take a copy before the bytes move under it.
    char* copy = nullptr;
    if (self >= 0) {
        copy = new char[textLength];
        std::memcpy(copy, data + self, textLength);
        text = copy;
    }
    std::memmove(data + index + textLength, data + index, static_cast<size_t>(length - index) + 1);
    std::memcpy(data + index, text, textLength);
    length = checked;
    delete[] copy;
}

void nuStr::Fill(char c, int count) {
    if (count < 0) {
        nuLib::Error("nuStr::Fill: negative length");
        return;
    }
    EnsureCapacity(static_cast<size_t>(count) + 1);
    std::memset(data, c, static_cast<size_t>(count));
    length = count;
    data[length] = '\0';
}

//
// Extraction
//

const char* nuStr::Mid(int start, int count, nuStr& result) const {
    if (&result == this) {
        // The result is emptied first, so extracting into ourselves works on a copy.
        const nuStr source(*this);
        return source.Mid(start, count, result);
    }
    result.Empty();
    // A start before the text is taken as the text's first byte.
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (length == 0 || count <= 0 || start >= length) {
        return nullptr;
    }
    if (start + static_cast<int64_t>(count) >= length) {
        count = length - start;
        if (count < 0) {
            nuLib::Error("nuStr::Append: negative length");
            return result.c_str();
        }
    }
    result.Append(data + start, count);
    return result.c_str();
}

nuStr nuStr::MidCopy(int start, int count) const {
    nuStr result;
    Mid(start, count, result);
    return result;
}

const char* nuStr::Right(int count, nuStr& result) const {
    if (count < length) {
        return Mid(length - count, count, result);
    }
    result = *this;
    return result.c_str();
}

//
// Searching
//

int nuStr::Find(char c, int start, int end) const {
    if (end == -1) {
        end = length;
    }
    return FindChar(Text(), c, start, end);
}

int nuStr::Find(const char* text, bool caseSensitive, int start, int end) const {
    if (end == -1) {
        end = length;
    }
    return FindText(Text(), text, caseSensitive, start, end);
}

int nuStr::FindLast(char c) const {
    for (int i = length - 1; i >= 0; i--) {
        if (data[i] == c) {
            return i;
        }
    }
    return -1;
}

bool nuStr::HasChar(char c) const {
    return length > 0 && std::memchr(data, c, static_cast<size_t>(length)) != nullptr;
}

int nuStr::CmpPrefix(const char* text) const {
    return Cmpn(Text(), text, nuLib::SizeToInt(std::strlen(text), "nuStr::CmpPrefix"));
}

int nuStr::IcmpPrefix(const char* text) const {
    return Icmpn(Text(), text, nuLib::SizeToInt(std::strlen(text), "nuStr::IcmpPrefix"));
}

int nuStr::IcmpPrefixPath(const char* text) const {
    return IcmpnPath(Text(), text, nuLib::SizeToInt(std::strlen(text), "nuStr::IcmpPrefixPath"));
}

//
// Replacing and case
//

int nuStr::Replace(const char* oldText, const char* newText) {
    // Both passes read from a copy, so old and new may point into this string.
    const nuStr source(*this);
    const int oldLength = nuLib::SizeToInt(std::strlen(oldText), "nuStr::Replace");
    const int newLength = nuLib::SizeToInt(std::strlen(newText), "nuStr::Replace");
    if (oldLength == 0) {
        return 0;
    }
    const nuStr oldCopy(oldText);
    const nuStr newCopy(newText);

    int count = 0;
    for (int i = 0; i < source.length;) {
        if (std::strncmp(source.data + i, oldCopy.data, static_cast<size_t>(oldLength)) == 0) {
            count++;
            i += oldLength;
        } else {
            i++;
        }
    }
    if (count == 0) {
        return 0;
    }

    const size_t matched = SaturatingMul(static_cast<size_t>(count), static_cast<size_t>(oldLength));
    if (matched > static_cast<size_t>(source.length)) {
        nuLib::Error("nuStr::Replace: matched text exceeds the source length");
        return 0;
    }
    const size_t total =
        SaturatingAdd(static_cast<size_t>(source.length) - matched,
                      SaturatingMul(static_cast<size_t>(count), static_cast<size_t>(newLength)));
    EnsureCapacity(PlusOne(total), false);
    const int checked = nuLib::SizeToInt(total, "nuStr::Replace");

    int out = 0;
    for (int i = 0; i < source.length;) {
        if (std::strncmp(source.data + i, oldCopy.data, static_cast<size_t>(oldLength)) == 0) {
            std::memcpy(data + out, newCopy.data, static_cast<size_t>(newLength));
            out += newLength;
            i += oldLength;
        } else {
            data[out++] = source.data[i++];
        }
    }
    data[out] = '\0';
    length = checked;
    return count;
}

void nuStr::ReplaceChar(char oldChar, char newChar) {
    for (int i = 0; i < length; i++) {
        if (data[i] == oldChar) {
            data[i] = newChar;
        }
    }
}

void nuStr::ReplaceChars(const char* set, char newChar) {
    for (const char* s = set; *s != '\0'; s++) {
        ReplaceChar(*s, newChar);
    }
}

void nuStr::ToLower() {
    if (data == nullptr) {
        return; // the zeroed state has no text to change
    }
    for (char* p = data; *p != '\0'; p++) {
        const byte folded = LowerCaseTable[static_cast<byte>(*p)];
        if (folded != 0) {
            *p = static_cast<char>(folded);
        }
    }
}

void nuStr::ToUpper() {
    if (data == nullptr) {
        return; // the zeroed state has no text to change
    }
    for (char* p = data; *p != '\0'; p++) {
        const byte folded = UpperCaseTable[static_cast<byte>(*p)];
        if (folded != 0) {
            *p = static_cast<char>(folded);
        }
    }
}

//
// Stripping
//

void nuStr::DropLeading(int count) {
    std::memmove(data, data + count, static_cast<size_t>(length - count) + 1);
    length -= count;
}

void nuStr::StripLeadingChar(char c) {
    // The terminator never counts as a leading byte, so a zero argument ends at once.
    int count = 0;
    while (count < length && data[count] == c && c != '\0') {
        count++;
    }
    if (count > 0) {
        DropLeading(count);
    }
}

int nuStr::StripTrailingChar(char c) {
    while (length > 0 && data[length - 1] == c) {
        length--;
        data[length] = '\0';
    }
    return length;
}

int nuStr::StripTrailingWhitespace() {
    while (length > 0 && static_cast<byte>(data[length - 1]) <= ' ') {
        length--;
        data[length] = '\0';
    }
    return length;
}

void nuStr::StripLeading(const char* text) {
    const int textLength = nuLib::SizeToInt(std::strlen(text), "nuStr::StripLeading");
    if (textLength == 0) {
        return;
    }
    while (length >= textLength && std::strncmp(data, text, static_cast<size_t>(textLength)) == 0) {
        DropLeading(textLength);
    }
}

bool nuStr::StripLeadingOnce(const char* text) {
    const int textLength = nuLib::SizeToInt(std::strlen(text), "nuStr::StripLeadingOnce");
    if (textLength == 0 || length < textLength ||
        std::strncmp(data, text, static_cast<size_t>(textLength)) != 0) {
        return false;
    }
    DropLeading(textLength);
    return true;
}

void nuStr::StripTrailing(const char* text) {
    const int textLength = nuLib::SizeToInt(std::strlen(text), "nuStr::StripTrailing");
    if (textLength == 0) {
        return;
    }
    while (length >= textLength &&
           std::memcmp(data + length - textLength, text, static_cast<size_t>(textLength)) == 0) {
        length -= textLength;
        data[length] = '\0';
    }
}

bool nuStr::StripTrailingOnce(const char* text) {
    const int textLength = nuLib::SizeToInt(std::strlen(text), "nuStr::StripTrailingOnce");
    if (textLength == 0 || length < textLength ||
        std::memcmp(data + length - textLength, text, static_cast<size_t>(textLength)) != 0) {
        return false;
    }
    length -= textLength;
    data[length] = '\0';
    return true;
}

void nuStr::StripQuotes() {
    if (length == 0 || data[0] != '"') {
        return;
    }
    if (length == 1) {
        Empty();
        return;
    }
    if (data[length - 1] == '"') {
        length--;
        data[length] = '\0';
    }
    DropLeading(1);
}

void nuStr::StripLooseQuotes() {
    if (length > 0 && data[0] == '"') {
        DropLeading(1);
    }
    if (length > 0 && data[length - 1] == '"') {
        length--;
        data[length] = '\0';
    }
}

void nuStr::StripUntilChar(char c) {
    // With the zero byte nothing in the text matches, so everything goes.
    int count = 0;
    while (count < length && (data[count] != c || c == '\0')) {
        count++;
    }
    if (count > 0) {
        DropLeading(count);
    }
}

void nuStr::StripUnprintable() {
    if (data == nullptr) {
        return; // the zeroed state has no text to change
    }
    int out = 0;
    for (int i = 0; i < length; i++) {
        if (PrintableTable[static_cast<byte>(data[i])] != 0) {
            data[out++] = data[i];
        }
    }
    length = out;
    data[length] = '\0';
}

void nuStr::StripToIdentifier() {
    if (data == nullptr) {
        return; // the zeroed state has no text to change
    }
    StripEscapeKinds(data, ESCAPE_ALL);
    length = static_cast<int>(std::strlen(data));
    const int dot = FindLast('.');
    if (dot >= 0) {
        length = dot;
        data[length] = '\0';
    }
    for (int i = 0; i < length; i++) {
        const byte b = static_cast<byte>(data[i]);
        if (UpperCaseTable[b] == 0 && (b < '0' || b > '9')) {
            data[i] = '_';
        }
    }
}

void nuStr::ShowMemoryUsage_f(const nuCmdArgs&) {}
