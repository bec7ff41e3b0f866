#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/CIni.h"
#include "script/CScriptBlock.h"
#include "script/CScriptParser.h"

namespace selvane {

// The scenario language: bracket tags, '@', labels, line tags named through
// tag.ini, text runs, the insertion directives and the compilation of
// if/elseif/else and loop into plain blocks with jump indexes, so the runner
// only ever walks a list. Also reads the compiled ("SVB") form.
class CSelvaneParser : public CScriptParser {
public:
    using Labels = std::map<std::string, int, std::less<>>;

    // `tagIni` is the game's line-tag settings (nullptr when it has none).
    explicit CSelvaneParser(std::shared_ptr<const CIni> tagIni = nullptr,
                            TextEncoding encoding = textEncoding());

    // Parses one whole file, text or compiled form, appending to the results.
    // Never fails: problems become entries of errors().
    void parse(std::string_view content);
    // Parses a short text at the current point of the output; ignored while
    // an insertion is already being parsed.
    void parseInserted(std::string_view text);

    const std::vector<CScriptBlock>& blocks() const { return m_blocks; }
    std::vector<CScriptBlock>& blocks() { return m_blocks; }
    const Labels& labels() const { return m_labels; }
    // "(" line "): " message, in the engine encoding.
    const std::vector<std::string>& errors() const { return m_errors; }

    // True when the bytes are the compiled form.
    static bool isCompiled(std::string_view content);

private:
    // The tags that open, divide and close branches and loops, and [lua].
    enum class Structure { None, If, Elseif, Else, EndIf, Loop, EndLoop, Lua };
    static Structure structureOf(std::string_view name);

    struct OpenIf {
        int last = 0;  // the last if/elseif block, -1 after else
        std::vector<int> pendingJumps;
    };

    void parseText(std::string_view text);
    void run();
    void bracketTag();
    void labelLine();
    void lineTag();
    void readLineValues(std::vector<std::string>& values);
    void textRun(bool lineStart);
    void finishTag(std::string name, CScriptBlock::Attributes attributes);
    void directive(const std::string& name, const CScriptBlock::Attributes& attributes);
    void closeOpenStructures();
    int addBlock(std::string name, CScriptBlock::Attributes attributes = {}, int line = -1);
    int addJump(int line);
    void setJumpTarget(int block, int target);
    void addError(std::string_view utf8Message, std::string_view suffix = {}, std::string_view tail = {});
    void readCompiled(std::string_view content);

    std::shared_ptr<const CIni> m_tagIni;
    std::vector<CScriptBlock> m_blocks;
    Labels m_labels;
    std::vector<std::string> m_errors;

    std::string m_blankLineInsertion;
    std::string m_lineHeadInsertion;
    std::string m_lineEndInsertion;
    std::map<std::string, std::string, std::less<>> m_lineEndTable;
    std::vector<OpenIf> m_ifStack;
    std::vector<int> m_loopStack;
    bool m_inserting = false;
    // The attributes of the bracket tag being read, reused from tag to tag.
    CScriptBlock::Attributes m_tagAttributes;
    CScriptBlock::Attributes::Pool m_attributePool;
};

// The names of the compiled jump attributes. They begin with a vertical tab so
// that no name written in a scenario can collide with them.
inline constexpr std::string_view kJumpTagName = "\vgoto";
inline constexpr std::string_view kJumpIndexName = "\vindex";

}  // namespace selvane
