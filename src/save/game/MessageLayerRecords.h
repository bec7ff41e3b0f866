#pragma once

#include <cstdint>

#include "script/CScriptBlock.h"
#include "text/CMessageDisplay.h"

namespace selvane {

class CSerializer;

// The message layers' part of a game save, one function per record; each
// serves both directions so the reader enters nested objects in exactly the
// order the writer wrote them. Every per-layer record is a count, then per
// layer its untagged name and its value; a record a file lacks leaves the
// layers as they are.
namespace messagerecords {

using Layers = std::map<std::string, CMessageDisplay::SavedLayer>;

// Tags 19 and 20 (the auto-mode icons, the backlog view's layers) and 18
// (click-wait glyphs): an object per layer.
void icons(CSerializer& io, std::uint32_t tag, Layers& layers, CMessageDisplay::CIconInfo CMessageDisplay::SavedLayer::*icon);
void glyphs(CSerializer& io, std::uint32_t tag, Layers& layers);
// Tags 13, 14, 59, 60: one text tween list per layer (in, out, show, hide),
// each tween an "any" record of the tween serializer.
void tweens(CSerializer& io, std::uint32_t tag, Layers& layers, CMessageDisplay::TweenList CMessageDisplay::SavedLayer::*list);
// Tag 24: the page records as lists of blocks.
void records(CSerializer& io, std::uint32_t tag, Layers& layers);
// Tags 66, 67, 75, 76: one remembered line-breaking tag per layer that has one.
void remembered(CSerializer& io, std::uint32_t tag, Layers& layers, std::optional<TextTag> CMessageDisplay::SavedLayer::*slot);
// Our own record: per layer an object with tag 1 its page-start font stack
// (a list of font objects) and tag 2 whether it is a layer of the display
// tree.
void pageStarts(CSerializer& io, std::uint32_t tag, Layers& layers);

CScriptBlock toBlock(const TextTag& tag);
TextTag toTextTag(const CScriptBlock& block);

}  // namespace messagerecords

}  // namespace selvane
