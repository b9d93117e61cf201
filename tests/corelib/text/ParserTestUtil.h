#pragma once
// The fixture shared by the preprocessor tests: parsers over texts that live as long as
// the test, and readers that collect what they return.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/text/Parser.h"

class ParserFixture : public ::testing::Test {
protected:
    // Errors are reported as warnings unless a test asks for errors that throw: then a
    // failing directive shows in ReadToken's result and the messages both.
    static constexpr int QUIET_ERRORS = LEXF_NO_FATAL_ERRORS;

    ~ParserFixture() override { nuParser::ClearGlobalDefines(); }

    // A parser over a copy of the text, named "test" unless given a name.
    nuParser& Parse(const std::string& text, int flags = QUIET_ERRORS, const char* name = "test") {
        texts.push_back(std::make_unique<std::string>(text));
        parsers.push_back(
            std::make_unique<nuParser>(texts.back()->c_str(), static_cast<int>(text.size()), name, flags));
        return *parsers.back();
    }

    // The texts of the tokens up to the first failed read.
    static std::vector<std::string> Texts(nuParser& parser) {
        std::vector<std::string> texts;
        nuToken token;
        while (parser.ReadToken(&token)) {
            texts.emplace_back(token.c_str());
        }
        return texts;
    }

    std::vector<std::string> Texts(const std::string& text, int flags = QUIET_ERRORS) {
        return Texts(Parse(text, flags));
    }

    // The texts of every token, reading on after failures: `reads` calls in all.
    static std::vector<std::string> TextsPastFailures(nuParser& parser, int reads) {
        std::vector<std::string> texts;
        nuToken token;
        for (int i = 0; i < reads; i++) {
            if (parser.ReadToken(&token)) {
                texts.emplace_back(token.c_str());
            }
        }
        return texts;
    }

    std::string Next(nuParser& parser) {
        nuToken token;
        return parser.ReadToken(&token) ? std::string(token.c_str()) : std::string("<none>");
    }

    // A message of the source "test" as the lexer words it.
    static std::string At(int line, const std::string& text) {
        return "file test, line " + std::to_string(line) + ": " + text;
    }

    const std::vector<std::string>& Warnings() const { return host.common.warnings; }

    TestHost host;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<nuParser>> parsers;
};

using Strings = std::vector<std::string>;
