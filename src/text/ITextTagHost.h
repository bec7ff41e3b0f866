#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/TextEncoding.h"
#include "text/CFontProperty.h"

namespace selvane {

class CTextLayer;

// A tag as the message display records and queues it.
struct TextTag {
    std::string name;
    FontAttributes attributes;

    bool operator==(const TextTag&) const = default;
};

// What the font, line-breaking and ruby tags need from the message display:
// the current message layer, its page record and the runner's reports and
// queue of pending tags.
class ITextTagHost {
public:
    // The two tags each message layer remembers for the start of a new page:
    // the last `prohibit`, and the last `indent` or `wordparts` (one slot).
    enum class RememberedSlot { Prohibit, IndentOrWordParts };

    virtual ~ITextTagHost() = default;
    // The current message layer's text, or null when there is none.
    virtual CTextLayer* currentTextLayer() = 0;
    virtual std::string currentLayerName() const = 0;
    // While a page is rebuilt from its record nothing is recorded again.
    virtual bool isReplaying() const = 0;
    // During a debug fast-forward the tags that place text only record
    // themselves.
    virtual bool isDebugSkipping() const { return false; }
    // Appends the tag to the current message layer's page record.
    virtual void recordTag(std::string_view name, const FontAttributes& attributes) = 0;
    virtual void rememberTag(RememberedSlot slot, std::string_view name, const FontAttributes& attributes) = 0;
    // Level 1: script error; level 2: warning.
    virtual void report(int level, std::string_view utf8Message) = 0;
    // Queues, to run next and in this order, a click wait ("@"), a page
    // clear ("rp") and the tags: the unit continues on a fresh page.
    virtual void queueAfterPageTurn(std::vector<TextTag> tags) = 0;
    // s.overflowed = 1.
    virtual void setOverflowed() = 0;
};

}  // namespace selvane
