// Lexing throughput on a generated text shaped like the engine's declaration files:
// named blocks of key/value strings, numbers, parenthesised vectors, paths and comments.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "corelib/text/Lexer.h"

namespace {

// About `size` bytes of declarations, the same every run.
std::string MakeDeclarations(size_t size) {
    std::mt19937 random(42);
    std::string text;
    text.reserve(size + 1024);
    char line[256];
    for (int decl = 0; text.size() < size; decl++) {
        std::snprintf(line, sizeof(line), "// declaration %d\nmaterial textures/base/wall_%04d {\n", decl,
                      decl);
        text += line;
        std::snprintf(line, sizeof(line), "\tqer_editorimage \"textures/base/wall_%04d_d.tga\"\n", decl);
        text += line;
        const int stages = 1 + static_cast<int>(random() % 4);
        for (int s = 0; s < stages; s++) {
            std::snprintf(line, sizeof(line),
                          "\t{\n\t\tblend add\n\t\tmap \"textures/base/layer_%u.tga\"\n"
                          "\t\trgb %.3f\n\t\tscale ( %.2f %.2f ) /* uv */\n\t\tcount %u\n\t}\n",
                          static_cast<unsigned>(random() % 1000), (random() % 1000) / 1000.0,
                          (random() % 400) / 100.0, (random() % 400) / 100.0,
                          static_cast<unsigned>(random() % 70000));
            text += line;
        }
        text += "}\n\n";
    }
    return text;
}

const std::string& Declarations() {
    static const std::string text = MakeDeclarations(4 << 20);
    return text;
}

void LexDeclarations(benchmark::State& state) {
    const std::string& text = Declarations();
    int64_t tokens = 0;
    for (auto _ : state) {
        nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "bench", LEXF_NO_ERRORS);
        nuToken token;
        while (lexer.ReadToken(&token)) {
            tokens++;
        }
        if (!lexer.EndOfFile() || lexer.HadError()) {
            state.SkipWithError("the text did not lex to its end");
        }
        benchmark::DoNotOptimize(token);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(tokens);
}

// The same with every number's value worked out, as parsers do.
void LexDeclarationsWithValues(benchmark::State& state) {
    const std::string& text = Declarations();
    double sum = 0.0;
    for (auto _ : state) {
        nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "bench", LEXF_NO_ERRORS);
        nuToken token;
        while (lexer.ReadToken(&token)) {
            if (token.type == TOKEN_NUMBER) {
                sum += token.GetDoubleValue();
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

} // namespace

BENCHMARK(LexDeclarations)->Unit(benchmark::kMillisecond);
BENCHMARK(LexDeclarationsWithValues)->Unit(benchmark::kMillisecond);
