#include "script/CSelvaneParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "config/Numbers.h"
#include "script/EngineMessage.h"

namespace selvane {

namespace {

const CScriptParser::CharSet kTagNameStops = CScriptParser::charSet(" \n]");
const CScriptParser::CharSet kWordStops = CScriptParser::charSet(" \n=]");
const CScriptParser::CharSet kQuoteStops = CScriptParser::charSet("\"");
const CScriptParser::CharSet kLineNameStops = CScriptParser::charSet(" \n");
const CScriptParser::CharSet kLineValueStops = CScriptParser::charSet(",\r\n");

constexpr std::string_view kNoTagIni =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
constexpr std::string_view kNoLineTagSetting =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、不足しているため、無視されます。";
constexpr std::string_view kElseifWithoutIf = "elseif に対応する if が見つかりません。";
constexpr std::string_view kElseifAfterElse = "else の次に elseif がきています。";
constexpr std::string_view kElseWithoutIf = "else に対応する if が見つかりません。";
constexpr std::string_view kElseAfterElse = "else の次に else がきています。";
constexpr std::string_view kEndIfWithoutIf = "/if に対応する if が見つかりません。";
constexpr std::string_view kEndLoopWithoutLoop = "/loop に対応する loop が見つかりません。";
constexpr std::string_view kBadScpsupportMode = "&scpsupport modeパラメータが不正です。";
constexpr std::string_view kUnknownDirective = "未知のプリプロセッサ ";
constexpr std::string_view kUnknownDirectiveTail = " が見つかりました。無視されます。";
// Not among the classic messages: an unterminated [lua] used to swallow the
// rest of the file without a word, and a cut compiled file lost its tail
// silently; game makers need to hear about both.
constexpr std::string_view kLuaWithoutEnd =
    "lua に対応する /lua が見つかりません。ファイルの最後までをスクリプトとして扱います。";
constexpr std::string_view kCompiledTruncated = "コンパイル済みシナリオが途中で終わっています。";

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Little-endian fields of the compiled form, each bounded by the bytes left.
class CompiledReader {
public:
    CompiledReader(std::string_view bytes, std::size_t position) : m_bytes(bytes), m_position(position) {}

    bool u32(std::uint32_t& value) {
        if (m_bytes.size() - m_position < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + m_position);
        value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        m_position += 4;
        return true;
    }

    // A length, that many bytes and a terminating zero byte.
    bool string(std::string_view& value) {
        std::uint32_t length = 0;
        if (!u32(length)) return false;
        if (m_bytes.size() - m_position <= length) return false;
        value = m_bytes.substr(m_position, length);
        m_position += static_cast<std::size_t>(length) + 1;
        return true;
    }

    std::size_t remaining() const { return m_bytes.size() - m_position; }

private:
    std::string_view m_bytes;
    std::size_t m_position;
};

}  // namespace

CSelvaneParser::Structure CSelvaneParser::structureOf(std::string_view name) {
    // Most tags are none of these; the length and first byte settle that
    // before any comparison of the whole name.
    if (name.size() < 2 || name.size() > 6) return Structure::None;
    switch (name[0]) {
    case 'i':
        return name == "if" ? Structure::If : Structure::None;
    case 'e':
        if (name == "elseif") return Structure::Elseif;
        return name == "else" ? Structure::Else : Structure::None;
    case 'l':
        if (name == "loop") return Structure::Loop;
        return name == "lua" ? Structure::Lua : Structure::None;
    case '/':
        if (name == "/if") return Structure::EndIf;
        return name == "/loop" ? Structure::EndLoop : Structure::None;
    default:
        return Structure::None;
    }
}

CSelvaneParser::CSelvaneParser(std::shared_ptr<const CIni> tagIni, TextEncoding encoding)
    : CScriptParser(encoding), m_tagIni(std::move(tagIni)) {
    setEscape('\\');
    setTagStarters("@");
    setLineStartMarkers("*");
    setLettersStartLineTags(true);
    setBracket('[', ']');
    setLineComments({"//", ";"});
    setBlockComment("/*", "*/");
}

bool CSelvaneParser::isCompiled(std::string_view content) {
    return content.size() >= 5 && content.starts_with("SVB") && content[4] == '\0';
}

void CSelvaneParser::parse(std::string_view content) {
    if (isCompiled(content)) {
        readCompiled(content);
    } else {
        parseText(content);
    }
}

void CSelvaneParser::parseText(std::string_view text) {
    // The text of a file ends at its first zero byte, as it always has.
    const void* zero = std::memchr(text.data(), 0, text.size());
    if (zero) text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
    // Editors put a byte-order mark in front of UTF-8 files; it is not text.
    if (encoding() == TextEncoding::Utf8 && text.starts_with(kUtf8ByteOrderMark)) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    // Typical scenario text makes a block for every 20 to 40 bytes; reserving
    // up front spares the copies of a growing list (untouched capacity costs
    // no memory pages).
    m_blocks.reserve(m_blocks.size() + text.size() / 16 + 16);
    setText(text);
    run();
    closeOpenStructures();
}

void CSelvaneParser::parseInserted(std::string_view text) {
    if (m_inserting || text.empty()) return;
    m_inserting = true;
    // The insertion is parsed from a copy: a directive inside it may rewrite
    // or clear the setting the text came from while it is being read.
    const std::string copy(text);
    const State saved = state();
    setText(copy);
    setLine(saved.line);
    run();
    restoreState(saved);
    m_inserting = false;
}

void CSelvaneParser::run() {
    while (true) {
        skip(false, false);
        if (atEnd()) return;
        const unsigned char c = current();
        if (c == '\n') {
            if (atLineStart()) parseInserted(m_blankLineInsertion);
            advanceCharacter();
            setAtLineStart(true);
            continue;
        }
        const bool lineStart = atLineStart();
        setAtLineStart(false);
        if (isTagStarter(c)) {
            advanceBytes(1);
            addBlock(std::string(1, static_cast<char>(c)));
        } else if (c == static_cast<unsigned char>(bracketOpen())) {
            bracketTag();
        } else if (lineStart && c == '*') {
            advanceBytes(1);
            labelLine();
        } else if (lineStart && isLineStartMarker(c)) {
            advanceBytes(1);
            lineTag();
        } else if (lineStart && lettersStartLineTags() &&
                   ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '&')) {
            lineTag();
        } else {
            textRun(lineStart);
        }
    }
}

void CSelvaneParser::bracketTag() {
    advanceBytes(1);
    skip(true, false);
    std::string name;
    readUntil(name, kTagNameStops, true);
    CScriptBlock::Attributes& attributes = m_tagAttributes;
    attributes.clear();
    int positional = 0;
    std::string word;
    while (true) {
        skip(true, true);
        if (atEnd()) return;  // a tag cut off by the end of the text is dropped
        if (current() == static_cast<unsigned char>(bracketClose())) {
            advanceBytes(1);
            // Tags that get one more attribute (a jump index or the script)
            // get room for it now.
            const Structure structure = structureOf(name);
            const bool grows = structure == Structure::If || structure == Structure::Elseif ||
                               structure == Structure::Loop || structure == Structure::Lua;
            CScriptBlock::Attributes taken = attributes.extract(m_attributePool, grows ? 1 : 0);
            finishTag(std::move(name), std::move(taken));
            return;
        }
        word.clear();
        const std::size_t before = position();
        readUntil(word, kWordStops, true);
        skip(true, true);
        if (current() == '=') {
            advanceBytes(1);
            skip(true, true);
            std::string value;
            if (current() == '"') {
                advanceBytes(1);
                readUntil(value, kQuoteStops, false);
                if (current() == '"') advanceBytes(1);
            } else {
                readUntil(value, kTagNameStops, true);
            }
            attributes.set(word, std::move(value));
        } else if (position() == before) {
            // Nothing could be read here (an escape at the very end); stepping
            // on keeps the loop finite whatever the text holds.
            if (atEnd()) return;
            advanceCharacter();
        } else {
            attributes.set(std::to_string(positional++), word);
        }
    }
}

void CSelvaneParser::readLineValues(std::vector<std::string>& values) {
    skip(true, false);
    if (atEnd() || current() == '\n') return;
    while (true) {
        std::string value;
        readUntil(value, kLineValueStops, false);
        values.push_back(std::move(value));
        if (current() != ',') return;
        advanceBytes(1);
    }
}

void CSelvaneParser::labelLine() {
    skip(true, false);
    std::string name;
    readUntil(name, kLineNameStops, true);
    std::vector<std::string> ignored;
    readLineValues(ignored);
    m_labels.insert_or_assign(std::move(name), static_cast<int>(m_blocks.size()));
}

void CSelvaneParser::lineTag() {
    skip(true, false);
    std::string name;
    readUntil(name, kLineNameStops, true);
    std::vector<std::string> values;
    readLineValues(values);
    CScriptBlock::Attributes attributes;
    if (!values.empty()) {
        if (!m_tagIni) {
            addError(kNoTagIni);
            return;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::string* attributeName = m_tagIni->find(name, std::to_string(i));
            if (!attributeName) {
                addError(kNoLineTagSetting);
                return;
            }
            attributes.set(*attributeName, std::move(values[i]));
        }
    }
    finishTag(std::move(name), std::move(attributes));
}

void CSelvaneParser::textRun(bool lineStart) {
    if (lineStart) parseInserted(m_lineHeadInsertion);
    std::string text;
    std::size_t lastCharacter = 0;
    const std::string_view source = this->text();
    while (true) {
        skip(false, false);
        if (atEnd()) break;
        const unsigned char c = current();
        if (c == '\n' || c == static_cast<unsigned char>(bracketOpen()) || isTagStarter(c)) break;
        if (c == static_cast<unsigned char>(escape())) {
            advanceBytes(1);
            if (atEnd()) break;
            lastCharacter = text.size();
            const std::size_t length = characterLengthHere();
            text.append(source.substr(position(), length));
            advanceCharacter();
            continue;
        }
        if (c == ' ' && text.empty()) {
            advanceBytes(1);  // leading blanks are not part of the text
            continue;
        }
        // The bulk of a line: plain bytes, blanks and whole multi-byte
        // characters, copied in one piece.
        const std::size_t start = position();
        std::size_t end = start;
        std::size_t lastStart = start;
        while (end < source.size()) {
            const auto byte = static_cast<unsigned char>(source[end]);
            if (isPlainText(byte) || byte == ' ') {
                lastStart = end++;
            } else if (const std::size_t length = characterLength(source, end, encoding()); length > 1) {
                lastStart = end;
                end += length;
            } else {
                break;
            }
        }
        if (end == start) {
            // A comment character that starts no comment.
            lastStart = start;
            end = start + characterLengthHere();
        }
        lastCharacter = text.size() + (lastStart - start);
        text.append(source.substr(start, end - start));
        advanceBytes(end - start);
    }
    if (text.empty()) return;
    const bool lineEnd = current() == '\n';
    // What a text line ending in a given character gets inserted after it
    // (else what any line gets), looked up while the text is still here.
    const std::string* ending = nullptr;
    if (lineEnd && !m_lineEndTable.empty()) {
        auto entry = m_lineEndTable.find(std::string_view(text).substr(lastCharacter));
        if (entry == m_lineEndTable.end()) entry = m_lineEndTable.find(std::string_view());
        if (entry != m_lineEndTable.end()) ending = &entry->second;
    }
    CScriptBlock::Attributes attributes;
    attributes.reserve(1, m_attributePool);
    attributes.set("data", std::move(text));
    addBlock("print", std::move(attributes));
    if (!lineEnd) return;
    if (ending) parseInserted(*ending);
    parseInserted(m_lineEndInsertion);
}

void CSelvaneParser::finishTag(std::string name, CScriptBlock::Attributes attributes) {
    if (!name.empty() && name[0] == '&') {
        directive(name, attributes);
        return;
    }
    const int next = static_cast<int>(m_blocks.size());
    switch (structureOf(name)) {
    case Structure::If:
        m_ifStack.push_back(OpenIf{next, {}});
        addBlock(std::move(name), std::move(attributes));
        break;
    case Structure::Elseif: {
        if (m_ifStack.empty()) return addError(kElseifWithoutIf);
        OpenIf& open = m_ifStack.back();
        if (open.last < 0) return addError(kElseifAfterElse);
        open.pendingJumps.push_back(addJump(0));
        setJumpTarget(open.last, next + 1);
        open.last = addBlock(std::move(name), std::move(attributes));
        break;
    }
    case Structure::Else: {
        if (m_ifStack.empty()) return addError(kElseWithoutIf);
        OpenIf& open = m_ifStack.back();
        if (open.last < 0) return addError(kElseAfterElse);
        open.pendingJumps.push_back(addJump(0));
        setJumpTarget(open.last, next + 1);
        open.last = -1;
        break;
    }
    case Structure::EndIf: {
        if (m_ifStack.empty()) return addError(kEndIfWithoutIf);
        const OpenIf& open = m_ifStack.back();
        if (open.last >= 0) setJumpTarget(open.last, next);
        for (int jump : open.pendingJumps) setJumpTarget(jump, next);
        m_ifStack.pop_back();
        break;
    }
    case Structure::Loop:
        m_loopStack.push_back(next);
        addBlock(std::move(name), std::move(attributes));
        break;
    case Structure::EndLoop: {
        if (m_loopStack.empty()) return addError(kEndLoopWithoutLoop);
        const int loop = m_loopStack.back();
        m_loopStack.pop_back();
        setJumpTarget(addJump(0), loop);
        setJumpTarget(loop, next + 1);
        break;
    }
    case Structure::Lua: {
        std::string script;
        if (!readRawUntil(script, "[/lua]")) addError(kLuaWithoutEnd);
        attributes.set("script", std::move(script));
        addBlock(std::move(name), std::move(attributes));
        break;
    }
    case Structure::None:
        addBlock(std::move(name), std::move(attributes));
        break;
    }
}

void CSelvaneParser::directive(const std::string& name, const CScriptBlock::Attributes& attributes) {
    auto get = [&attributes](std::string_view key) { return attributes.find(key); };
    auto getString = [&get](std::string_view key) {
        const std::string* value = get(key);
        return value ? *value : std::string();
    };
    if (name == "&linetag") {
        const std::string prefix = getString("prefix");
        if (atoiClamped(getString("allow")) == 0) {
            setLineStartMarkers("*");
            setLettersStartLineTags(false);
        } else if (!prefix.empty()) {
            addLineStartMarker(prefix[0]);
            setLettersStartLineTags(false);
        } else {
            setLineStartMarkers("*");
            setLettersStartLineTags(true);
        }
    } else if (name == "&scpsupport") {
        const std::string* mode = get("mode");
        if (attributes.empty() || (mode && *mode == "init")) {
            m_lineEndTable.clear();
        } else if (mode && (*mode == "add" || *mode == "addsp")) {
            const std::string command = getString("command");
            std::string& ending = m_lineEndTable[getString("char")];
            if (command.starts_with('@')) ending += '@';
            else ending.append("[").append(command).append("]");
        } else {
            addError(kBadScpsupportMode);
        }
    } else if (name == "&autoinsert") {
        const std::string target = getString("target");
        if (target == "blankline") {
            m_blankLineInsertion = getString("command");
        } else if (target == "linehead") {
            m_lineHeadInsertion = getString("command");
        } else if (target == "lineend") {
            m_lineEndInsertion = getString("command");
        }
    } else {
        addError(kUnknownDirective, name, kUnknownDirectiveTail);
    }
}

void CSelvaneParser::closeOpenStructures() {
    // An if or loop left open at the end points past the last block; without
    // this its jump index would be empty, which the runner reads as block 0
    // and so restarts the file forever.
    const int end = static_cast<int>(m_blocks.size());
    for (const OpenIf& open : m_ifStack) {
        if (open.last >= 0) setJumpTarget(open.last, end);
        for (int jump : open.pendingJumps) setJumpTarget(jump, end);
    }
    for (int loop : m_loopStack) setJumpTarget(loop, end);
    m_ifStack.clear();
    m_loopStack.clear();
}

int CSelvaneParser::addBlock(std::string name, CScriptBlock::Attributes attributes, int line) {
    attributes.reserve(0, m_attributePool);  // a place for the name
    m_blocks.emplace_back(std::move(name), std::move(attributes), line < 0 ? this->line() : line);
    return static_cast<int>(m_blocks.size()) - 1;
}

int CSelvaneParser::addJump(int line) {
    // Room for the index its target will set.
    CScriptBlock::Attributes attributes;
    attributes.reserve(1, m_attributePool);
    return addBlock(std::string(kJumpTagName), std::move(attributes), line);
}

void CSelvaneParser::setJumpTarget(int block, int target) {
    m_blocks[static_cast<std::size_t>(block)].set(kJumpIndexName, std::to_string(target));
}

void CSelvaneParser::addError(std::string_view utf8Message, std::string_view suffix, std::string_view tail) {
    std::string error = "(";
    error.append(std::to_string(line())).append("): ").append(engineMessage(utf8Message, encoding()));
    error.append(suffix);
    if (!tail.empty()) error += engineMessage(tail, encoding());
    m_errors.push_back(std::move(error));
}

void CSelvaneParser::readCompiled(std::string_view content) {
    // Every count and length is checked against the bytes that remain, so a
    // damaged file cannot make the reader allocate or loop beyond its size;
    // a cut file keeps the records before the cut.
    CompiledReader reader(content, 5);
    std::uint32_t count = 0;
    bool complete = reader.u32(count);
    // The smallest block record takes 17 bytes, so the data bounds the count.
    m_blocks.reserve(m_blocks.size() + std::min<std::size_t>(count, content.size() / 17));
    for (std::uint32_t record = 0; complete && record < count; ++record) {
        std::uint32_t kind = 0;
        std::string_view name;
        if (!reader.u32(kind) || !reader.string(name)) {
            complete = false;
            break;
        }
        if (kind == 1) {
            m_labels.insert_or_assign(std::string(name), static_cast<int>(m_blocks.size()));
            continue;
        }
        if (kind != 0) continue;
        std::uint32_t line = 0;
        std::uint32_t attributeCount = 0;
        if (!reader.u32(line) || !reader.u32(attributeCount)) {
            complete = false;
            break;
        }
        CScriptBlock::Attributes attributes;
        // A pair takes at least ten bytes, which bounds what a damaged count
        // can make us reserve; past a typical tag's worth the storage grows.
        attributes.reserve(std::min<std::size_t>({attributeCount, reader.remaining() / 10, 16}), m_attributePool);
        for (std::uint32_t i = 0; complete && i < attributeCount; ++i) {
            std::string_view key;
            std::string_view value;
            complete = reader.string(key) && reader.string(value);
            if (complete) attributes.set(key, std::string(value));
        }
        if (!complete) break;
        m_blocks.emplace_back(std::string(name), std::move(attributes), static_cast<std::int32_t>(line));
    }
    if (!complete) {
        setLine(0);
        addError(kCompiledTruncated);
    }
}

}  // namespace selvane
