// The Lexer replaying a binary token stream, the file written beside a text and read back
// by later runs; a stream comes from disk or a pack, so it may hold anything.
//
// Input: one mode byte (bit 0 swapped byte order, bit 1 run the operations rather than
// read every token), a count of operations (0-63), that many pairs of an operation byte
// and an argument byte, then the stream. The Lexer must read within the stream, keep its
// offset inside it, and either reach its end or stop.

#include <string>

#include "FuzzSupport.h"
#include "LexerFuzzOps.h"
#include "corelib/text/BinaryLexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const int count = in.Byte() % 64;
    uint8_t ops[64][2];
    for (int i = 0; i < count; i++) {
        ops[i][0] = in.Byte();
        ops[i][1] = in.Byte();
    }
    const std::string stream = in.Bytes(in.Left());

    TestHost host;
    host.fileSystem.AddFile("scripts/fuzz.txtc", stream);
    const int flags = LEXF_BINARY_READ | ((mode & 1) ? LEXF_BINARY_SWAP : 0);
    Lexer lexer("scripts/fuzz.txt", flags);
    FUZZ_CHECK(lexer.IsBinary(), "the stream was not opened");

    const uint32_t streamLength = static_cast<uint32_t>(stream.size());
    lexerFuzz::lastToken_t last;
    if ((mode & 2) == 0 || count == 0) {
        // Every token in turn: each read takes at least its type byte.
        nuToken token;
        uint32_t reads = 0;
        for (;;) {
            bool got = false;
            FuzzGuard([&] { got = lexer.ReadToken(&token) != 0; });
            if (!got) {
                break;
            }
            FUZZ_CHECK(++reads <= streamLength, "more tokens than bytes");
            token.GetDoubleValue();
            FUZZ_CHECK(lexer.GetStreamOffset() <= streamLength,
                       "offset " + std::to_string(lexer.GetStreamOffset()) + " past the stream");
        }
        return 0;
    }
    // As long as the stream is not used up, and until two rounds of operations have left
    // the offset where it was.
    int lastMove = 0;
    uint32_t lastOffset = 0;
    for (int step = 0; step < 512 && step - lastMove <= 2 * count && !lexer.EndOfFile(); step++) {
        const uint8_t op = ops[step % count][0];
        const uint8_t arg = ops[step % count][1];
        FuzzGuard([&] {
            if (op % (lexerFuzz::NUM_COMMON_OPS + 1) == lexerFuzz::NUM_COMMON_OPS) {
                if (arg % 8 == 0) {
                    lexer.Reset();
                    last.valid = false;
                }
            } else {
                lexerFuzz::RunCommonOp(lexer, op % (lexerFuzz::NUM_COMMON_OPS + 1), arg, last);
            }
        });
        FUZZ_CHECK(lexer.GetStreamOffset() <= streamLength,
                   "offset " + std::to_string(lexer.GetStreamOffset()) + " past the stream after operation " +
                       std::to_string(op));
        if (lexer.GetStreamOffset() != lastOffset) {
            lastOffset = lexer.GetStreamOffset();
            lastMove = step;
        }
        host.common.Clear();
    }
    return 0;
}
