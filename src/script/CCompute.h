#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/TextEncoding.h"
#include "script/CVariables.h"

namespace selvane {

// Variables plus the evaluator of the `$` expression language: integer and
// quoted string literals, variable names (a parenthesised expression inside a
// name is evaluated and spliced in: f.item(i).x), parentheses and the binary
// operators * / % + - < > <= >= == != && || (in that order of binding, each
// level left to right). All arithmetic is 32-bit with wrap-around. Anything
// malformed gives no value and reports nothing.
class CCompute : public CVariables {
public:
    // Deeper nesting of parentheses gives no value rather than a deep stack.
    static constexpr int kMaximumNesting = 200;

    explicit CCompute(TextEncoding encoding = textEncoding());

    // The value, or nothing for a malformed expression.
    std::optional<CVariant> evaluate(std::string_view expression);
    // The value as text, "" for nothing.
    std::string evaluateToString(std::string_view expression);
    // Tag attribute expansion: a value starting with n '$' loses them and is
    // evaluated n times in a row ($$x evaluates the text x holds); any other
    // value is returned as it is.
    std::string expandAttribute(std::string_view value);

    void setQuoteCharacters(std::string_view quotes);
    TextEncoding encoding() const { return m_encoding; }

private:
    enum class Operator : std::uint8_t {
        Multiply, Divide, Remainder, Add, Subtract, Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual, And, Or
    };

    const CVariant* run(std::string_view expression);
    const CVariant* subExpression();
    const CVariant* operand();
    const CVariant* literal();
    const CVariant* stringLiteral();
    const CVariant* variable();
    const CVariant* reduce(std::size_t operandBase, std::size_t operatorBase);
    const CVariant* apply(Operator op, const CVariant& left, const CVariant& right);
    std::size_t matchOperator(std::size_t pos, Operator& op) const;
    bool isBlank(char c) const { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    bool isQuote(char c) const { return m_quotes[static_cast<unsigned char>(c)]; }
    CVariant& temporary();
    const CVariant* fail();

    TextEncoding m_encoding;
    bool m_quotes[256] = {};
    bool m_plainName[256] = {};

    // Evaluation state; the buffers keep their capacity between evaluations
    // so that a typical expression allocates nothing.
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
    std::vector<const CVariant*> m_operands;
    std::vector<Operator> m_operators;
    std::deque<CVariant> m_temporaries;
    std::size_t m_temporariesUsed = 0;
    std::vector<std::string> m_nameBuffers;
    std::string m_literalBuffer;
};

}  // namespace selvane
