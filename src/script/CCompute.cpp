/*
 * Evaluates `$` expressions in one left-to-right scan. subExpression alternates between reading
 * operands and operators onto shared stacks. operand hands off to the literal, string, parenthesis
 * or variable readers, and reduce folds each sub-expression's operators by binding level.
 * Intermediate values live in a pool of temporaries that is reused and reset after each
 * evaluation, so the public entry points copy or convert the result first. A failure sets a flag
 * that stops every nested loop and makes run return null.
 */
#include "script/CCompute.h"

#include <climits>

#include "script/WindowsNumbers.h"

namespace selvane {

namespace {

// The index is the Operator enum's position, so the table must follow that enum's order. reduce
// folds level 1 first, so a lower level binds tighter.
int level(std::uint8_t op) {
    // Multiply Divide Remainder | Add Subtract | Less Greater LessEqual GreaterEqual | Equal NotEqual | And | Or
    static constexpr int kLevels[] = {1, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6};
    return kLevels[op];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// 32-bit arithmetic with wrap-around, done in unsigned so that overflow is
// defined behaviour; the conversion back is modulo 2^32.
std::int32_t wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

// m_plainName depends on the quote set, so both byte tables are built here, with the single quote
// as the only quote.
CCompute::CCompute(TextEncoding encoding) : m_encoding(encoding) {
    setQuoteCharacters("'");
}

// A byte counts as a plain name byte when it is not a quote, not special and a whole character by
// itself. variable copies runs of such bytes at once and handles every other byte one character at
// a time.
void CCompute::setQuoteCharacters(std::string_view quotes) {
    for (bool& quote : m_quotes) quote = false;
    for (char c : quotes) m_quotes[static_cast<unsigned char>(c)] = true;
    // Bytes that can never end a name or start something inside it.
    static constexpr std::string_view kSpecial = " \t\r\n()&|!=<>%*+-/";
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        m_plainName[byte] = !m_quotes[byte] && kSpecial.find(static_cast<char>(c)) == std::string_view::npos &&
                            leadByteLength(byte, m_encoding) == 1;
    }
}

// The result is copied before m_temporariesUsed is reset, because it may point into a temporary
// that the next evaluation reuses.
std::optional<CVariant> CCompute::evaluate(std::string_view expression) {
    const CVariant* result = run(expression);
    std::optional<CVariant> value;
    if (result) value.emplace(*result);
    m_temporariesUsed = 0;
    return value;
}

std::string CCompute::evaluateToString(std::string_view expression) {
    const CVariant* result = run(expression);
    std::string text = result ? result->toString() : std::string();
    m_temporariesUsed = 0;
    return text;
}

// Example: x holds "y" and y holds 5. For "$$x", count is 2 and text is "x". The first pass gives
// "y" and the second gives "5".
std::string CCompute::expandAttribute(std::string_view value) {
    std::size_t count = 0;
    while (count < value.size() && value[count] == '$') ++count;
    std::string text(value.substr(count));
    for (std::size_t i = 0; i < count; ++i) text = evaluateToString(text);
    return text;
}

// All parse state is reset here, so a failed earlier call leaves nothing behind. The top-level
// subExpression stops at the end of the text or at the first unmatched ')'.
const CVariant* CCompute::run(std::string_view expression) {
    m_text = expression;
    m_pos = 0;
    m_depth = 0;
    m_failed = false;
    m_operands.clear();
    m_operators.clear();
    m_temporariesUsed = 0;
    const CVariant* result = subExpression();
    return m_failed ? nullptr : result;
}

// A deque keeps earlier elements in place as it grows, so the pointers to them already held in
// m_operands stay valid.
CVariant& CCompute::temporary() {
    if (m_temporariesUsed == m_temporaries.size()) m_temporaries.emplace_back();
    return m_temporaries[m_temporariesUsed++];
}

const CVariant* CCompute::fail() {
    m_failed = true;
    return nullptr;
}

// Returns the operator's length (1 or 2) and sets op, or returns 0. A single '&', '|', '!' or '='
// is not an operator, so variable reads it as part of a name: "a&b" is one name.
std::size_t CCompute::matchOperator(std::size_t pos, Operator& op) const {
    if (pos >= m_text.size()) return 0;
    const char c = m_text[pos];
    const char next = pos + 1 < m_text.size() ? m_text[pos + 1] : '\0';
    switch (c) {
    case '&': if (next == '&') { op = Operator::And; return 2; } return 0;
    case '|': if (next == '|') { op = Operator::Or; return 2; } return 0;
    case '!': if (next == '=') { op = Operator::NotEqual; return 2; } return 0;
    case '=': if (next == '=') { op = Operator::Equal; return 2; } return 0;
    case '<': if (next == '=') { op = Operator::LessEqual; return 2; } op = Operator::Less; return 1;
    case '>': if (next == '=') { op = Operator::GreaterEqual; return 2; } op = Operator::Greater; return 1;
    case '%': op = Operator::Remainder; return 1;
    case '*': op = Operator::Multiply; return 1;
    case '+': op = Operator::Add; return 1;
    case '-': op = Operator::Subtract; return 1;
    case '/': op = Operator::Divide; return 1;
    default: return 0;
    }
}

const CVariant* CCompute::subExpression() {
    // The top-level call is depth 1, hence the +1. On failure m_depth is not decremented, which is
    // fine because run resets it.
    if (++m_depth > kMaximumNesting + 1) return fail();
    // Nested calls share the operand and operator stacks. This level's entries lie above these
    // bases and are cut off again after reducing.
    const std::size_t operandBase = m_operands.size();
    const std::size_t operatorBase = m_operators.size();
    bool expectOperand = true;
    while (!m_failed) {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos])) ++m_pos;
        if (m_pos >= m_text.size()) break;
        if (m_text[m_pos] == ')') {
            ++m_pos;  // ends this sub-expression; at the top, the whole expression
            break;
        }
        if (expectOperand) {
            const CVariant* value = operand();
            if (!value) return fail();
            m_operands.push_back(value);
        } else {
            Operator op{};
            const std::size_t length = matchOperator(m_pos, op);
            if (length == 0) return fail();  // two operands in a row
            m_pos += length;
            m_operators.push_back(op);
        }
        expectOperand = !expectOperand;
    }
    if (m_failed || expectOperand) return fail();  // empty, or ends with an operator
    // Only this level's entries are reduced. An outer level's pending entries below the bases are
    // untouched.
    const CVariant* result = reduce(operandBase, operatorBase);
    m_operands.resize(operandBase);
    m_operators.resize(operatorBase);
    --m_depth;
    return result;
}

// "-3" or "+3" in operand position is read as a literal. When literal rejects its text (as with
// "1abc"), the run is read as a variable name instead.
const CVariant* CCompute::operand() {
    const char c = m_text[m_pos];
    const char next = m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : '\0';
    if (isDigit(c) || ((c == '+' || c == '-') && isDigit(next))) {
        if (const CVariant* value = literal()) return value;
    }
    if (c == '(') {
        ++m_pos;
        return subExpression();
    }
    if (isQuote(c)) return stringLiteral();
    Operator op{};
    if (matchOperator(m_pos, op) != 0) return nullptr;  // a missing operand (there is no unary minus)
    return variable();
}

// Example: in "12+3" the literal ends at '+'. In "1abc" it would end at 'a', which cannot end a
// token, so null is returned and the position is left unchanged.
const CVariant* CCompute::literal() {
    // Digits (or 0x and hex digits) with an optional sign, ending where a
    // token may end; anything else makes the run a variable name (1abc).
    std::size_t end = m_pos;
    if (m_text[end] == '+' || m_text[end] == '-') ++end;
    int base = 10;
    if (end + 1 < m_text.size() && m_text[end] == '0' && (m_text[end + 1] == 'x' || m_text[end + 1] == 'X')) {
        base = 16;
        end += 2;
        while (end < m_text.size() && isHexDigit(m_text[end])) ++end;
    } else {
        while (end < m_text.size() && isDigit(m_text[end])) ++end;
    }
    Operator op{};
    if (end < m_text.size() && !isBlank(m_text[end]) && m_text[end] != '(' && m_text[end] != ')' &&
        matchOperator(end, op) == 0) {
        return nullptr;
    }
    CVariant& value = temporary();
    // The text passed on includes any sign and the "0x" prefix.
    value.setInt(strtolWindows(m_text.substr(m_pos, end - m_pos), base));
    m_pos = end;
    return &value;
}

// A backslash copies the next character literally, even a quote. A multi-byte character is copied
// whole, so its trail bytes are never tested as a quote or backslash.
const CVariant* CCompute::stringLiteral() {
    const char quote = m_text[m_pos++];
    m_literalBuffer.clear();
    while (m_pos < m_text.size() && m_text[m_pos] != quote) {
        if (m_text[m_pos] == '\\') {
            ++m_pos;
            if (m_pos >= m_text.size()) break;
        }
        const std::size_t length = characterLength(m_text, m_pos, m_encoding);
        m_literalBuffer.append(m_text.substr(m_pos, length));
        m_pos += length;
    }
    if (m_pos < m_text.size()) ++m_pos;  // the closing quote; an open one runs to the end
    CVariant& value = temporary();
    value.setString(m_literalBuffer);
    return &value;
}

// There is one name buffer per depth, because a parenthesised part of a name evaluates through
// subExpression and may read a name of its own. Example: with i holding 2, "f.item(i).x" builds
// "f.item", then appends "2", then ".x", giving "f.item2.x"; the parentheses themselves are
// dropped.
const CVariant* CCompute::variable() {
    const auto depth = static_cast<std::size_t>(m_depth);
    if (m_nameBuffers.size() <= depth) m_nameBuffers.resize(depth + 1);
    m_nameBuffers[depth].clear();
    while (m_pos < m_text.size()) {
        // Copy a run of ordinary name characters in one piece.
        std::size_t end = m_pos;
        while (end < m_text.size() && m_plainName[static_cast<unsigned char>(m_text[end])]) ++end;
        if (end > m_pos) {
            m_nameBuffers[depth].append(m_text.substr(m_pos, end - m_pos));
            m_pos = end;
            continue;
        }
        const char c = m_text[m_pos];
        Operator op{};
        // A name ends at a blank, ')' or an operator. A quote inside a name makes the operand
        // fail.
        if (isBlank(c) || c == ')' || matchOperator(m_pos, op) != 0) break;
        if (isQuote(c)) return nullptr;
        if (c == '(') {
            ++m_pos;
            const CVariant* inner = subExpression();
            if (!inner) return nullptr;
            m_nameBuffers[depth] += inner->toString();
            continue;
        }
        // The remaining bytes are the special characters that are not operators, or multi-byte
        // characters, and each is appended as a whole character.
        const std::size_t length = characterLength(m_text, m_pos, m_encoding);
        m_nameBuffers[depth].append(m_text.substr(m_pos, length));
        m_pos += length;
    }
    const std::string& name = m_nameBuffers[depth];
    if (CVariant* found = find(name)) return found;
    // An unknown name is created with the value 0. The pointer returned then refers to the
    // variable's own storage, not to a temporary.
    setInt(name, 0);
    return find(name);
}

// There are count operators and count+1 values. The levels bitmask marks which levels occur, so
// absent levels are skipped. Example: 1 + 2 * 3 < 8 folds '*' first to [1,6,8], then '+' to [7,8],
// then '<' to 1.
const CVariant* CCompute::reduce(std::size_t operandBase, std::size_t operatorBase) {
    const CVariant** values = m_operands.data() + operandBase;
    Operator* ops = m_operators.data() + operatorBase;
    std::size_t count = m_operators.size() - operatorBase;
    unsigned levels = 0;
    for (std::size_t i = 0; i < count; ++i) levels |= 1u << level(static_cast<std::uint8_t>(ops[i]));
    for (int current = 1; current <= 6 && count > 0; ++current) {
        if (!(levels & (1u << current))) continue;
        // Fold the operators of this level in place, left to right.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (level(static_cast<std::uint8_t>(ops[i])) == current) {
                values[kept] = apply(ops[i], *values[kept], *values[i + 1]);
                // apply returns null only for division or remainder by zero, and that fails the
                // whole evaluation.
                if (!values[kept]) return fail();
            } else {
                ops[kept] = ops[i];
                values[++kept] = values[i + 1];
            }
        }
        count = kept;
    }
    return values[0];
}

// Both sides are converted to int before the operator is chosen. Because every operand was already
// evaluated while scanning, && and || never skip a side, and unknown names on either side are
// still created.
const CVariant* CCompute::apply(Operator op, const CVariant& left, const CVariant& right) {
    const std::int32_t a = left.toInt();
    const std::int32_t b = right.toInt();
    std::int32_t result = 0;
    switch (op) {
    case Operator::Multiply: result = wrap(bits(a) * bits(b)); break;
    case Operator::Divide:
        if (b == 0) return nullptr;
        // INT32_MIN / -1 does not fit in 32 bits, so it gives INT32_MIN, as wrap-around would.
        // Other quotients truncate toward zero.
        result = (a == INT32_MIN && b == -1) ? INT32_MIN : a / b;
        break;
    case Operator::Remainder:
        if (b == 0) return nullptr;
        // Any remainder by -1 is 0, which also avoids INT32_MIN % -1.
        result = b == -1 ? 0 : a % b;
        break;
    case Operator::Add:
        // If either side is not numeric, + joins the two texts: "a" + 1 gives "a1".
        if (!left.isNumeric() || !right.isNumeric()) {
            CVariant& text = temporary();
            std::string joined;
            joined.reserve(left.toString().size() + right.toString().size());
            joined.append(left.toString()).append(right.toString());
            text.setString(joined);
            return &text;
        }
        result = wrap(bits(a) + bits(b));
        break;
    case Operator::Subtract: result = wrap(bits(a) - bits(b)); break;
    case Operator::Less: result = a < b; break;
    case Operator::Greater: result = a > b; break;
    case Operator::LessEqual: result = a <= b; break;
    case Operator::GreaterEqual: result = a >= b; break;
    case Operator::Equal:
    case Operator::NotEqual: {
        // Texts are compared when either side is a string. Otherwise the two ints are compared.
        const bool equal = (!left.isString() && !right.isString()) ? a == b : left.toString() == right.toString();
        result = equal == (op == Operator::Equal);
        break;
    }
    case Operator::And: result = a != 0 && b != 0; break;
    case Operator::Or: result = a != 0 || b != 0; break;
    }
    CVariant& value = temporary();
    value.setInt(result);
    return &value;
}

}  // namespace selvane
