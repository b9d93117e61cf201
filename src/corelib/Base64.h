#pragma once
// nuBase64: text in the standard Base64 encoding (RFC 4648: its alphabet and '='
// padding), for binary data that has to travel inside text. Encode fills the object from
// bytes; assigning text stores Base64 received from elsewhere, which the Decode members
// turn back into bytes. Decoding never trusts the text: white space is skipped, '=' ends
// it, and any other character outside the alphabet stops it with what was decoded so far.

#include "corelib/Defines.h"

class nuStr;
class nuFile;

class nuBase64 {
public:
    nuBase64() = default;
    // Takes the text as Base64 to decode; it is not encoded.
    explicit nuBase64(const nuStr& text) { SetText(text); }
    nuBase64(const nuBase64& other);
    ~nuBase64() { Release(); }

    nuBase64& operator=(const nuBase64& other);
    nuBase64& operator=(const nuStr& text);
    nuBase64& operator=(const char* text);

    void Encode(const byte* from, int size);
    void Encode(const nuStr& src);

    // `to` must hold DecodeLength() bytes; the result is the number written.
    int Decode(byte* to) const;
    // An upper bound of what Decode writes, exact for text that holds only the alphabet,
    // white space and padding.
    int DecodeLength() const;
    // The decoded bytes as text: a NUL byte among them ends it.
    void DecodeToString(nuStr& dest) const;
    // Writes the decoded bytes to the file; a null file is ignored.
    void DecodeToFile(nuFile* file) const;

    // The Base64 text, "" when there is none.
    const char* c_str() const { return data != nullptr ? reinterpret_cast<const char*>(data) : ""; }
    int Length() const { return len; }

    // Makes the buffer hold at least size bytes; its contents are not kept.
    void EnsureAlloced(int size);
    void Release();

    // The 6-bit value of an alphabet character, -1 for anything else.
    static int DecodeChar(char c);

private:
    void SetText(const char* text, int length);
    void SetText(const nuStr& text);
    void StoreEmpty();

    byte* data = nullptr;
    int len = 0;     // characters of text, the terminating NUL not counted
    int alloced = 0; // buffer size in bytes
};
