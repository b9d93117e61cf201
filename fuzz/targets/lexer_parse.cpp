// The text lexer's parsing operations (expecting and checking tokens, typed values,
// matrices, braced sections, lines) in any order over any text.
//
// Input: two bytes of lexer flags, a count of operations (0-63), that many pairs of an
// operation byte and an argument byte, then the text. The operations run in a loop until
// the text is used up or the loop has run long enough; each must leave the read position
// inside the text.

#include "FuzzSupport.h"
#include "LexerFuzzOps.h"
#include "corelib/text/Lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int flags = in.U16() & 0x3FFF;
    const int count = in.Byte() % 64;
    uint8_t ops[64][2];
    for (int i = 0; i < count; i++) {
        ops[i][0] = in.Byte();
        ops[i][1] = in.Byte();
    }
    const char* text = in.Rest();
    const int length = in.RestLength();

    TestHost host;
    nuLexer lexer(text, length, "fuzz", flags);
    lexerFuzz::lastToken_t last;
    nuStr out;
    constexpr int extraOps = 5;
    // The operations repeat until the text is used up, or until two rounds of them have
    // left the read position where it was (errors then only repeat themselves).
    int lastMove = 0;
    int lastOffset = lexer.GetFileOffset();
    for (int step = 0; count > 0 && step < 512 && step - lastMove <= 2 * count && !lexer.EndOfFile();
         step++) {
        const uint8_t op = ops[step % count][0];
        const uint8_t arg = ops[step % count][1];
        FuzzGuard([&] {
            switch (op % (lexerFuzz::NUM_COMMON_OPS + extraOps)) {
            case lexerFuzz::NUM_COMMON_OPS:
                lexer.ReadLineText(out);
                break;
            case lexerFuzz::NUM_COMMON_OPS + 1:
                lexer.ReadPunctuation(&last.token);
                last.valid = false;
                break;
            case lexerFuzz::NUM_COMMON_OPS + 2:
                // Reading on under other flags, e.g. with errors turned into warnings.
                lexer.SetFlags(lexer.GetFlags() ^ (1 << (arg % 14)));
                break;
            case lexerFuzz::NUM_COMMON_OPS + 3:
                if (arg % 8 == 0) {
                    lexer.Reset();
                    last.valid = false;
                }
                break;
            case lexerFuzz::NUM_COMMON_OPS + 4:
                lexer.SkipUntilString(lexerFuzz::String(arg));
                break;
            default:
                lexerFuzz::RunCommonOp(lexer, op % (lexerFuzz::NUM_COMMON_OPS + extraOps), arg, last);
                break;
            }
        });
        FUZZ_CHECK(lexer.GetFileOffset() >= 0 && lexer.GetFileOffset() <= length,
                   "offset " + std::to_string(lexer.GetFileOffset()) + " outside the text after operation " +
                       std::to_string(op));
        if (lexer.GetFileOffset() != lastOffset) {
            lastOffset = lexer.GetFileOffset();
            lastMove = step;
        }
        host.common.Clear();
    }
    return 0;
}
