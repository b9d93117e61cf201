// Preprocessor expressions: collecting the conditions of #if and #elif, the expressions
// of #eval and #evalfloat and the groups of $evalint and $evalfloat, evaluating them,
// and pushing the results back as number tokens.
//
// An expression lives in fixed arrays of 64 values and 64 operators, and nesting is a
// depth number on each of them rather than recursion, so neither a long nor a deeply
// parenthesised expression can exhaust anything. Every value carries an integer and a
// floating part; integer arithmetic wraps and never traps.

#include <cmath>

#include "corelib/Lib.h"
#include "corelib/text/LexerOps.h"
#include "corelib/text/Parser.h"
#include "corelib/text/ParserInternal.h"

namespace ParserInt {

int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t Mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t Neg(int32_t a) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

int32_t Div(int32_t a, int32_t b) {
    if (b == -1) {
        return Neg(a);
    }
    return a / b;
}

int32_t Mod(int32_t a, int32_t b) {
    if (b == -1) {
        return 0;
    }
    return a % b;
}

int32_t ShiftRight(int32_t a, int32_t count) {
    return a >> count;
}

int32_t ShiftLeft(int32_t a, int32_t count) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << count);
}

bool ShiftCountValid(int32_t count) {
    return count >= 0 && count <= 31;
}

} // namespace ParserInt

namespace {

constexpr int MAX_VALUES = 64;
constexpr int MAX_OPERATORS = 64;

struct exprValue_t {
    int32_t intValue;
    double floatValue;
    int depth;
    exprValue_t* prev;
    exprValue_t* next;
};

struct exprOperator_t {
    int op;
    int priority;
    int depth;
    exprOperator_t* prev;
    exprOperator_t* next;
};

// Operators are known by their identifier in the default table whatever table the
// source reads with.
int DefaultPunctuationId(const char* text) {
    const punctDef_t* table = Lexer_DefaultPunctuations();
    for (int i = 0; table[i].p != nullptr; i++) {
        if (std::strcmp(table[i].p, text) == 0) {
            return table[i].n;
        }
    }
    return 0;
}

// Priority of an operator, or 0 for a punctuation that is none.
int OperatorPriority(int op) {
    switch (op) {
    case P_LOGIC_NOT:
    case P_BIN_NOT:
        return 16;
    case P_MUL:
    case P_DIV:
    case P_MOD:
        return 15;
    case P_ADD:
    case P_SUB:
        return 14;
    case P_RSHIFT:
    case P_LSHIFT:
        return 13;
    case P_LOGIC_GEQ:
    case P_LOGIC_LEQ:
    case P_LOGIC_GREATER:
    case P_LOGIC_LESS:
        return 12;
    case P_LOGIC_EQ:
    case P_LOGIC_UNEQ:
        return 11;
    case P_BIN_AND:
        return 10;
    case P_BIN_XOR:
        return 9;
    case P_BIN_OR:
        return 8;
    case P_LOGIC_AND:
        return 7;
    case P_LOGIC_OR:
        return 6;
    case P_QUESTIONMARK:
    case P_COLON:
        return 5;
    default:
        return 0;
    }
}

bool IsIntegerOnlyOperator(int op) {
    switch (op) {
    case P_BIN_NOT:
    case P_MOD:
    case P_RSHIFT:
    case P_LSHIFT:
    case P_BIN_AND:
    case P_BIN_OR:
    case P_BIN_XOR:
        return true;
    default:
        return false;
    }
}

bool IsUnary(int op) {
    return op == P_LOGIC_NOT || op == P_BIN_NOT;
}

// Magnitude of a double as an unsigned 32-bit integer, truncated; one outside that range
// (or not a number) gives 0x80000000, as the lexer does for floats.
uint32_t TruncateMagnitude(double magnitude) {
    if (!(magnitude >= 0.0 && magnitude < 4294967296.0)) {
        return 0x80000000u;
    }
    return static_cast<uint32_t>(magnitude);
}

} // namespace

bool nuParser::CollectExpressionName(nuToken* token, TokenList& tokens, bool* afterDefined,
                                     bool inDirective) {
    if (*afterDefined) {
        tokens.Append(*token);
        *afterDefined = false;
        return true;
    }
    if (*token == "defined") {
        tokens.Append(*token);
        *afterDefined = true;
        return true;
    }
    // A define's own name in its body stays a name; the evaluation refuses it.
    if (token->flags & TOKEN_FLAG_RECURSIVE_DEFINE) {
        tokens.Append(*token);
        return true;
    }
    parserDefine_t* define = FindDefine(token->c_str());
    if (define == nullptr) {
        if (inDirective) {
            Error("can't Evaluate '%s', not defined", token->c_str());
        } else {
            Warning("can't Evaluate '%s', not defined", token->c_str());
        }
        return false;
    }
    return ExpandDefineIntoSource(token, define);
}

bool nuParser::EvaluateDirectiveLine(int32_t* intValue, double* floatValue, bool integer) {
    if (intValue != nullptr) {
        *intValue = 0;
    }
    if (floatValue != nullptr) {
        *floatValue = 0.0;
    }
    nuToken token;
    if (!ReadLineToken(&token)) {
        Error("no value after #if/#elif");
        return false;
    }
    TokenList tokens;
    bool afterDefined = false;
    do {
        if (token.type == TOKEN_NAME) {
            if (!CollectExpressionName(&token, tokens, &afterDefined, true)) {
                return false;
            }
        } else if (token.type == TOKEN_NUMBER || token.type == TOKEN_PUNCTUATION) {
            tokens.Append(token);
        } else {
            Error("can't Evaluate '%s'", token.c_str());
            return false;
        }
        if (tokens.count > MAX_EXPANSION_TOKENS) {
            Error("expression of more than %d tokens in #if/#elif", MAX_EXPANSION_TOKENS);
            return false;
        }
    } while (ReadLineToken(&token));
    return EvaluateExpression(tokens, intValue, floatValue, integer);
}

bool nuParser::EvaluateDollarGroup(int32_t* intValue, double* floatValue, bool integer) {
    if (intValue != nullptr) {
        *intValue = 0;
    }
    if (floatValue != nullptr) {
        *floatValue = 0.0;
    }
    nuToken token;
    // The opening parenthesis is taken without being looked at.
    if (!ReadSourceToken(&token)) {
        Error("no leading ( after $evalint/$evalfloat");
        return false;
    }
    if (!ReadSourceToken(&token)) {
        Error("nothing to Evaluate");
        return false;
    }
    TokenList tokens;
    bool afterDefined = false;
    int depth = 1;
    do {
        if (token.type == TOKEN_NAME) {
            if (!CollectExpressionName(&token, tokens, &afterDefined, false)) {
                return false;
            }
        } else if (token.type == TOKEN_NUMBER || token.type == TOKEN_PUNCTUATION) {
            if (token[0] == '(') {
                depth++;
            } else if (token[0] == ')') {
                if (--depth == 0) {
                    break;
                }
            }
            tokens.Append(token);
        } else {
            Error("can't Evaluate '%s'", token.c_str());
            return false;
        }
        if (tokens.count > MAX_EXPANSION_TOKENS) {
            Error("expression of more than %d tokens in #if/#elif", MAX_EXPANSION_TOKENS);
            return false;
        }
    } while (ReadSourceToken(&token));
    return EvaluateExpression(tokens, intValue, floatValue, integer);
}

bool nuParser::EvaluateExpression(const TokenList& tokens, int32_t* intValue, double* floatValue,
                                  bool integer) {
    if (intValue != nullptr) {
        *intValue = 0;
    }
    if (floatValue != nullptr) {
        *floatValue = 0.0;
    }
    if (tokens.head == nullptr) {
        Error("trailing operator in #if/#elif");
        return false;
    }

    exprValue_t valueHeap[MAX_VALUES];
    exprOperator_t operatorHeap[MAX_OPERATORS];
    int numValues = 0;
    int numOperators = 0;
    exprValue_t* firstValue = nullptr;
    exprValue_t* lastValue = nullptr;
    exprOperator_t* firstOperator = nullptr;
    exprOperator_t* lastOperator = nullptr;

    auto addValue = [&](int32_t i, double f, int depth) {
        exprValue_t* v = &valueHeap[numValues++];
        v->intValue = i;
        v->floatValue = f;
        v->depth = depth;
        v->prev = lastValue;
        v->next = nullptr;
        if (lastValue != nullptr) {
            lastValue->next = v;
        } else {
            firstValue = v;
        }
        lastValue = v;
    };

    bool lastWasValue = false;
    bool negative = false;
    int depth = 0;
    for (const nuToken* t = tokens.head; t != nullptr; t = t->next) {
        nuToken token(*t); // the values are computed on demand, in a copy
        switch (token.type) {
        case TOKEN_NUMBER: {
            if (lastWasValue) {
                Error("syntax error in #if/#elif");
                return false;
            }
            if (numValues >= MAX_VALUES) {
                Error("out of value space\n");
                return false;
            }
            int32_t i = token.GetIntValue();
            double f = Lexer_DoubleToFloat(token.GetDoubleValue());
            if (negative) {
                i = ParserInt::Neg(i);
                f = -f;
            }
            addValue(i, f, depth);
            lastWasValue = true;
            negative = false;
            break;
        }
        case TOKEN_NAME: {
            if (lastWasValue || negative) {
                Error("syntax error in #if/#elif");
                return false;
            }
            if (token != "defined") {
                Error("undefined name '%s' in #if/#elif", token.c_str());
                return false;
            }
            t = t->next;
            bool parenthesis = false;
            if (t != nullptr && *t == "(") {
                parenthesis = true;
                t = t->next;
            }
            if (t == nullptr || t->type != TOKEN_NAME) {
                Error("defined() without name in #if/#elif");
                return false;
            }
            if (numValues >= MAX_VALUES) {
                Error("out of value space\n");
                return false;
            }
            const bool defined = FindDefine(t->c_str()) != nullptr;
            addValue(defined ? 1 : 0, defined ? 1.0 : 0.0, depth);
            if (parenthesis) {
                t = t->next;
                if (t == nullptr || *t != ")") {
                    Error("defined missing ) in #if/#elif");
                    return false;
                }
            }
            lastWasValue = true;
            break;
        }
        case TOKEN_PUNCTUATION: {
            if (negative) {
                Error("misplaced minus sign in #if/#elif");
                return false;
            }
            const int op = DefaultPunctuationId(token.c_str());
            if (op == P_PARENTHESESOPEN) {
                depth++;
                break;
            }
            if (op == P_PARENTHESESCLOSE) {
                if (--depth < 0) {
                    Error("too many ) in #if/#elsif");
                    return false;
                }
                break;
            }
            if (!integer && IsIntegerOnlyOperator(op)) {
                Error("illigal operator '%s' on floating point operands\n", token.c_str());
                return false;
            }
            if (IsUnary(op)) {
                if (lastWasValue) {
                    Error("! or ~ after value in #if/#elif");
                    return false;
                }
            } else if (op == P_INC || op == P_DEC) {
                Error("++ or -- used in #if/#elif");
                return false;
            } else if (op == P_SUB && !lastWasValue) {
                negative = true;
                break;
            } else if (OperatorPriority(op) != 0) {
                if (!lastWasValue) {
                    Error("operator '%s' after operator in #if/#elif", token.c_str());
                    return false;
                }
            } else {
                Error("invalid operator '%s' in #if/#elif", token.c_str());
                return false;
            }
            if (numOperators >= MAX_OPERATORS) {
                Error("out of operator space\n");
                return false;
            }
            exprOperator_t* o = &operatorHeap[numOperators++];
            o->op = op;
            o->priority = OperatorPriority(op);
            o->depth = depth;
            o->prev = lastOperator;
            o->next = nullptr;
            if (lastOperator != nullptr) {
                lastOperator->next = o;
            } else {
                firstOperator = o;
            }
            lastOperator = o;
            lastWasValue = false;
            break;
        }
        default:
            Error("unknown '%s' in #if/#elif", token.c_str());
            return false;
        }
    }
    if (!lastWasValue) {
        Error("trailing operator in #if/#elif");
        return false;
    }
    if (depth != 0) {
        Error("too many ( in #if/#elif");
        return false;
    }

    bool pending = false;
    int32_t conditionInt = 0;
    double conditionFloat = 0.0;
    while (firstOperator != nullptr) {
        exprOperator_t* o = firstOperator;
        exprValue_t* v = firstValue;
        for (exprOperator_t* n = o->next; n != nullptr; n = o->next) {
            if (o->depth > n->depth || (o->depth == n->depth && o->priority >= n->priority)) {
                break;
            }
            if (!IsUnary(o->op)) {
                v = v->next;
                if (v == nullptr) {
                    Error("mising values in #if/#elif");
                    return false;
                }
            }
            o = n;
        }
        exprValue_t* right = v->next;
        if (!IsUnary(o->op) && right == nullptr) {
            Error("mising values in #if/#elif");
            return false;
        }

        switch (o->op) {
        case P_LOGIC_NOT:
            v->intValue = v->intValue == 0 ? 1 : 0;
            v->floatValue = v->floatValue == 0.0 ? 1.0 : 0.0;
            break;
        case P_BIN_NOT:
            v->intValue = ~v->intValue;
            break;
        case P_MUL:
            v->intValue = ParserInt::Mul(v->intValue, right->intValue);
            v->floatValue *= right->floatValue;
            break;
        case P_DIV:
            if (right->intValue == 0 || right->floatValue == 0.0) {
                Error("divide by zero in #if/#elif\n");
                return false;
            }
            v->intValue = ParserInt::Div(v->intValue, right->intValue);
            v->floatValue /= right->floatValue;
            break;
        case P_MOD:
            if (right->intValue == 0) {
                Error("divide by zero in #if/#elif\n");
                return false;
            }
            v->intValue = ParserInt::Mod(v->intValue, right->intValue);
            break;
        case P_ADD:
            v->intValue = ParserInt::Add(v->intValue, right->intValue);
            v->floatValue += right->floatValue;
            break;
        case P_SUB:
            v->intValue = ParserInt::Sub(v->intValue, right->intValue);
            v->floatValue -= right->floatValue;
            break;
        case P_RSHIFT:
        case P_LSHIFT:
            if (!ParserInt::ShiftCountValid(right->intValue)) {
                Error("shift count %d out of range in #if/#elif\n", right->intValue);
                return false;
            }
            v->intValue = o->op == P_RSHIFT ? ParserInt::ShiftRight(v->intValue, right->intValue)
                                            : ParserInt::ShiftLeft(v->intValue, right->intValue);
            break;
        case P_LOGIC_GEQ:
            v->intValue = v->intValue >= right->intValue;
            v->floatValue = v->floatValue >= right->floatValue ? 1.0 : 0.0;
            break;
        case P_LOGIC_LEQ:
            v->intValue = v->intValue <= right->intValue;
            v->floatValue = v->floatValue <= right->floatValue ? 1.0 : 0.0;
            break;
        case P_LOGIC_GREATER:
            v->intValue = v->intValue > right->intValue;
            v->floatValue = v->floatValue > right->floatValue ? 1.0 : 0.0;
            break;
        case P_LOGIC_LESS:
            v->intValue = v->intValue < right->intValue;
            v->floatValue = v->floatValue < right->floatValue ? 1.0 : 0.0;
            break;
        case P_LOGIC_EQ:
            v->intValue = v->intValue == right->intValue;
            v->floatValue = v->floatValue == right->floatValue ? 1.0 : 0.0;
            break;
        case P_LOGIC_UNEQ:
            v->intValue = v->intValue != right->intValue;
            v->floatValue = v->floatValue == right->floatValue ? 0.0 : 1.0;
            break;
        case P_BIN_AND:
            v->intValue &= right->intValue;
            break;
        case P_BIN_XOR:
            v->intValue ^= right->intValue;
            break;
        case P_BIN_OR:
            v->intValue |= right->intValue;
            break;
        case P_LOGIC_AND:
            v->intValue = v->intValue != 0 && right->intValue != 0;
            v->floatValue = v->floatValue != 0.0 && right->floatValue != 0.0 ? 1.0 : 0.0;
            break;
        case P_LOGIC_OR:
            v->intValue = v->intValue != 0 || right->intValue != 0;
            v->floatValue = v->floatValue != 0.0 || right->floatValue != 0.0 ? 1.0 : 0.0;
            break;
        case P_QUESTIONMARK:
            if (pending) {
                Error("? after ? in #if/#elif");
                return false;
            }
            pending = true;
            conditionInt = v->intValue;
            conditionFloat = v->floatValue;
            break;
        case P_COLON:
            if (!pending) {
                Error(": without ? in #if/#elif");
                return false;
            }
            pending = false;
            if (integer) {
                if (conditionInt == 0) {
                    v->intValue = right->intValue;
                }
            } else if (conditionFloat == 0.0) {
                v->floatValue = right->floatValue;
            }
            break;
        default:
            break;
        }

        // The condition of ? goes, so that its second operand faces the : next.
        if (!IsUnary(o->op)) {
            exprValue_t* removed = o->op == P_QUESTIONMARK ? v : right;
            (removed->prev != nullptr ? removed->prev->next : firstValue) = removed->next;
            if (removed->next != nullptr) {
                removed->next->prev = removed->prev;
            }
        }
        (o->prev != nullptr ? o->prev->next : firstOperator) = o->next;
        if (o->next != nullptr) {
            o->next->prev = o->prev;
        }
    }

    if (intValue != nullptr) {
        *intValue = firstValue->intValue;
    }
    if (floatValue != nullptr) {
        *floatValue = firstValue->floatValue;
    }
    return true;
}

void nuParser::PushEvalResult(int32_t intValue, double floatValue, bool floating, bool dollar) {
    nuToken number;
    number.type = TOKEN_NUMBER;
    number.line = sourceStack->GetLineNum();
    bool negative;
    if (!floating) {
        const uint32_t magnitude =
            intValue < 0 ? 0u - static_cast<uint32_t>(intValue) : static_cast<uint32_t>(intValue);
        char text[32];
        nuStr::snPrintf(text, sizeof(text), "%u", magnitude);
        number = text;
        number.subtype = NUM_INTEGER | NUM_DECIMAL | NUM_LONG;
        if (dollar) {
            number.subtype |= NUM_VALUES_VALID;
            number.intValue = magnitude;
            number.floatValue = magnitude;
        }
        negative = intValue < 0;
    } else if (!dollar) {
        // #evalfloat passes through single precision.
        const float value = Lexer_DoubleToFloat(floatValue);
        char text[128];
        nuStr::snPrintf(text, sizeof(text), "%1.2f", std::fabs(static_cast<double>(value)));
        number = text;
        number.subtype = NUM_DECIMAL | NUM_LONG | NUM_FLOAT;
        negative = value < 0.0f;
    } else {
        const double magnitude = std::fabs(floatValue);
        char text[512];
        nuStr::snPrintf(text, sizeof(text), "%1.2f", magnitude);
        number = text;
        number.subtype = NUM_DECIMAL | NUM_LONG | NUM_FLOAT | NUM_VALUES_VALID;
        number.floatValue = magnitude;
        number.intValue = TruncateMagnitude(magnitude);
        negative = floatValue < 0.0;
    }
    PushToken(&number);
    if (negative) {
        nuToken minus;
        minus = "-";
        minus.type = TOKEN_PUNCTUATION;
        minus.subtype = P_SUB;
        minus.line = number.line;
        PushToken(&minus);
    }
}

bool nuParser::HandleDollarDirective() {
    nuToken token;
    if (!ReadSourceToken(&token)) {
        Error("found '$' without name");
        return false;
    }
    if (token.crossedLines > 0) {
        PushToken(&token);
        Error("found '$' at end of line");
        return false;
    }
    if (token.type == TOKEN_NAME) {
        if (token == "evalint") {
            return DollarEval(false);
        }
        if (token == "evalfloat") {
            return DollarEval(true);
        }
    }
    // Not ours: the reader returns the "$" and then this token.
    PushToken(&token);
    return false;
}

bool nuParser::DollarEval(bool floating) {
    int32_t intValue;
    double floatValue;
    if (!EvaluateDollarGroup(&intValue, &floatValue, !floating)) {
        return false;
    }
    PushEvalResult(intValue, floatValue, floating, true);
    return true;
}
