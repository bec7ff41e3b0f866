/*
 * Reads and writes the per-layer parts of the message layers' save record, with one function per
 * record serving both directions. Each public function hands `perLayer` three lambdas: one picks a
 * layer's value to write, one stores a value that was read, and one writes or reads that value.
 * That last lambda usually goes through `object`, which wraps a field lambda in `Fields` so the
 * serializer opens a nested object. Tween lists go through the tween serializer's "any" records.
 * Text tags travel as script blocks, converted by `toBlock` and `toTextTag`.
 */
#include "save/game/MessageLayerRecords.h"

#include <any>
#include <utility>
#include <vector>

#include "save/CSerializer.h"
#include "save/TextTweenInfo.h"

namespace selvane::messagerecords {

namespace {

using SavedLayer = CMessageDisplay::SavedLayer;

// A count, then per layer that has a value its untagged name and the value.
// `value` gives a layer's value to write (null: none), `store` takes a value
// read, `body` writes or reads one value (true when it could not be read).
// What is read replaces the layers' values only once the whole record is in.
template <class T, class Value, class Store, class Body>
void perLayer(CSerializer& io, std::uint32_t tag, Layers& layers, Value value, Store store, Body body) {
    // Writing first collects the layers that have a value, because the count must come before the
    // entries; the map's name order fixes the entry order.
    if (io.isWriting()) {
        std::vector<std::pair<const std::string*, const T*>> present;
        for (const auto& [name, layer] : layers)
            if (const T* v = value(layer)) present.emplace_back(&name, v);
        io.mark(tag);
        io.put(0, std::uint32_t(present.size()));
        for (const auto& [name, v] : present) {
            io.put(0, *name);
            // The body takes a mutable reference because the same lambda also reads; on this path
            // it only writes from it.
            body(io, const_cast<T&>(*v));
        }
        return;
    }
    std::uint32_t count = 0;
    // Each entry takes at least its name's length.
    if (io.mark(tag) || io.get(0, count) || count > io.remaining() / 4) return;
    std::vector<std::pair<std::string, T>> read;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        T v{};
        // A name or value that fails to read ends the record here, so nothing from a partly read
        // record reaches the layers.
        if (io.get(0, name) || body(io, v)) return;
        read.emplace_back(std::move(name), std::move(v));
    }
    // `layers[name]` adds a default layer for a name the map lacks, and the store lambda then
    // fills only its own slot of that layer.
    for (auto& [name, v] : read) store(layers[name], std::move(v));
}

// An object whose fields one function both writes and reads.
template <class F> class Fields final : public ISerializable {
public:
    explicit Fields(F f) : m_f(std::move(f)) {}
    void serialize(CSerializer& out) const override { m_f(out); }
    void deserialize(CSerializer& in) override { m_f(in); }

private:
    F m_f;
};

template <class T> void field(CSerializer& io, std::uint32_t tag, T& value) {
    if (io.isWriting()) io.put(tag, value);
    else io.get(tag, value);
}

// Returns true only when reading and the nested object could not be read; writing always reports
// false.
template <class F> bool object(CSerializer& io, F f) {
    Fields<F> fields(std::move(f));
    if (io.isWriting()) {
        io.putObject(0, fields);
        return false;
    }
    return io.getObject(0, fields);
}

// Copies the nine tween fields in the same order as `fromRecord`, so a round trip keeps each field
// in its place.
TextTweenInfo toRecord(const CTextLayer::CTweenInfo& t) {
    return {t.param, t.entire, t.ease, t.diff, t.time, t.delay, t.randomDelay, t.reserved, t.out};
}

CTextLayer::CTweenInfo fromRecord(const TextTweenInfo& t) {
    return {t.param, t.entire, t.ease, t.diff, t.time, t.delay, t.randomDelay, t.reserved, t.out};
}

}  // namespace

// Turns a text tag into a script block with the same name and attributes, the form that page
// records, remembered tags and the save check use.
CScriptBlock toBlock(const TextTag& tag) {
    CScriptBlock::Attributes attributes;
    attributes.reserve(tag.attributes.size());
    for (const auto& [name, value] : tag.attributes) attributes.set(name, value);
    return CScriptBlock(tag.name, std::move(attributes), 0);
}

TextTag toTextTag(const CScriptBlock& block) {
    return {block.name(), FontAttributes(block.attributes().begin(), block.attributes().end())};
}

void icons(CSerializer& io, std::uint32_t tag, Layers& layers, CMessageDisplay::CIconInfo SavedLayer::*slot) {
    using Icon = CMessageDisplay::CIconInfo;
    // The member pointer picks which icon of each layer is saved, so tags 19 and 20 share this
    // code; every layer yields a value, so every layer is written.
    perLayer<Icon>(
        io, tag, layers, [slot](const SavedLayer& l) { return &(l.*slot); },
        [slot](SavedLayer& l, Icon&& icon) { l.*slot = std::move(icon); },
        [](CSerializer& io, Icon& icon) {
            return object(io, [&icon](CSerializer& s) {
                field(s, 1, icon.hasLayer);
                field(s, 2, icon.layer);
            });
        });
}

void glyphs(CSerializer& io, std::uint32_t tag, Layers& layers) {
    using Glyph = CMessageDisplay::CGlyphInfo;
    perLayer<Glyph>(
        io, tag, layers, [](const SavedLayer& l) { return &l.glyph; },
        [](SavedLayer& l, Glyph&& glyph) { l.glyph = std::move(glyph); },
        [](CSerializer& io, Glyph& g) {
            return object(io, [&g](CSerializer& s) {
                field(s, 1, g.homing);
                field(s, 2, g.hasLayer);
                field(s, 3, g.hasPageLayer);
                field(s, 4, g.layer);
                field(s, 5, g.pageLayer);
                std::int32_t* const positions[] = {&g.left, &g.top, &g.pageLeft, &g.pageTop};
                // The four positions take tags 6 to 9 in array order: i = 2 gives tag 8, which
                // holds `pageLeft`.
                for (std::uint32_t i = 0; i < 4; ++i) field(s, 6 + i, *positions[i]);
            });
        });
}

void tweens(CSerializer& io, std::uint32_t tag, Layers& layers, CMessageDisplay::TweenList SavedLayer::*list) {
    using List = CMessageDisplay::TweenList;
    perLayer<List>(
        io, tag, layers, [list](const SavedLayer& l) { return &(l.*list); },
        [list](SavedLayer& l, List&& tweens) { l.*list = std::move(tweens); },
        [](CSerializer& io, List& tweens) {
            // Each tween as the "any" record the tween serializer writes, in
            // its own scope; written by the serializer itself, so that the
            // records never depend on what the process registered.
            TextTweenInfoSerializer records;
            // Within one layer's value: a count, then each tween in its own scope, opened by
            // `mark(0, true)` and ended by `close`.
            if (io.isWriting()) {
                io.put(0, std::uint32_t(tweens.size()));
                for (const auto& t : tweens) {
                    io.mark(0, true);
                    records.write(io, std::any(toRecord(t)));
                    io.close();
                }
                return false;
            }
            std::uint32_t count = 0;
            // The count is bounded by the bytes left, so an oversized count is refused before any
            // tween is read.
            if (io.get(0, count) || count > io.remaining()) return true;
            for (std::uint32_t i = 0; i < count; ++i) {
                // The `std::any` starts out holding an empty `TextTweenInfo`, so the tween
                // serializer has a value of that type to fill, and `any_cast` reads it back
                // afterwards.
                std::any value = TextTweenInfo{};
                if (io.mark(0, true)) return true;
                records.read(io, value);
                io.close();
                // Tweens are appended to the list that `perLayer` default-constructed for this
                // entry, so that list starts empty.
                tweens.push_back(fromRecord(std::any_cast<const TextTweenInfo&>(value)));
            }
            return false;
        });
}

void records(CSerializer& io, std::uint32_t tag, Layers& layers) {
    using Blocks = std::vector<CScriptBlock>;
    // Written from the layers' records, which are text tags; the blocks are
    // made per write only.
    perLayer<CMessageDisplay::PageRecord>(
        io, tag, layers, [](const SavedLayer& l) { return &l.record; },
        [](SavedLayer& l, CMessageDisplay::PageRecord&& record) { l.record = std::move(record); },
        [](CSerializer& io, CMessageDisplay::PageRecord& record) {
            // The blocks exist only for this write; the layer itself keeps its text tags.
            if (io.isWriting()) {
                Blocks blocks;
                blocks.reserve(record.size());
                for (const TextTag& t : record) blocks.push_back(toBlock(t));
                io.putObjects(0, blocks);
                return false;
            }
            Blocks blocks;
            if (io.getObjects(0, blocks)) return true;
            record.reserve(blocks.size());
            for (const CScriptBlock& block : blocks) record.push_back(toTextTag(block));
            return false;
        });
}

void remembered(CSerializer& io, std::uint32_t tag, Layers& layers, std::optional<TextTag> SavedLayer::*slot) {
    // A layer whose slot is empty gives null and is left out of the count; a layer absent from the
    // record keeps its previous slot on reading.
    perLayer<TextTag>(
        io, tag, layers, [slot](const SavedLayer& l) { return (l.*slot) ? &*(l.*slot) : nullptr; },
        [slot](SavedLayer& l, TextTag&& t) { l.*slot = std::move(t); },
        [](CSerializer& io, TextTag& t) {
            CScriptBlock block = io.isWriting() ? toBlock(t) : CScriptBlock();
            if (io.isWriting()) {
                io.putObject(0, block);
                return false;
            }
            if (io.getObject(0, block)) return true;
            t = toTextTag(block);
            return false;
        });
}

void pageStarts(CSerializer& io, std::uint32_t tag, Layers& layers) {
    // The value type is the whole layer: reading fills a default `SavedLayer`, and the store
    // copies only the page-start fonts and the `layered` flag, so the live layer's other slots
    // stay as they were.
    perLayer<SavedLayer>(
        io, tag, layers, [](const SavedLayer& l) { return &l; },
        [](SavedLayer& l, SavedLayer&& read) {
            l.pageStartFonts = std::move(read.pageStartFonts);
            l.layered = read.layered;
        },
        [](CSerializer& io, SavedLayer& l) {
            return object(io, [&l](CSerializer& s) {
                if (s.isWriting()) s.putObjects(1, l.pageStartFonts);
                else s.getObjects(1, l.pageStartFonts);
                field(s, 2, l.layered);
            });
        });
}

}  // namespace selvane::messagerecords
