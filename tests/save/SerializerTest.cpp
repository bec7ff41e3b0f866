/*
 * Tests CSerializer's tagged binary format and CBinaryStream's chunked buffer. Objects implement
 * ISerializable: they write fields by tag with put, putObject and putObjects, and read them back
 * by tag with get, getObject and getObjects. Each get returns false when the field was found and
 * true when it was missing or damaged, and in that case it leaves the target unchanged. The
 * current layout ends with a scope table and a trailing offset to it, while the legacy layout puts
 * each object's table first and places nested objects behind a length. Golden-byte tests pin both
 * layouts; the round-trip, reordering, versioning, damage and truncation tests run across both.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "save/CBinaryStream.h"
#include "save/CSerializer.h"
#include "save/ISerializerExtension.h"

namespace selvane {
namespace {

using Mode = CSerializer::Mode;

// Packs each value as four little-endian bytes, lowest first, so le({1, 2}) is 01 00 00 00 02 00
// 00 00; every expected stream is built from it.
std::string le(std::initializer_list<std::uint32_t> values) {
    std::string out;
    for (std::uint32_t v : values)
        for (int s = 0; s < 32; s += 8) out.push_back(static_cast<char>(v >> s));
    return out;
}

// Two int32 fields under tags 1 and 2; the -1 defaults show when a read left a field untouched.
struct Point : ISerializable {
    std::int32_t x = -1, y = -1;
    void serialize(CSerializer& out) const override {
        out.put(1, x);
        out.put(2, y);
    }
    void deserialize(CSerializer& in) override {
        in.get(1, x);
        in.get(2, y);
    }
};

// An object whose first field is itself an object (both scopes share a base).
struct Segment : ISerializable {
    Point from, to;
    std::string label = "unset";
    void serialize(CSerializer& out) const override {
        out.putObject(1, from);
        out.putObject(2, to);
        out.put(3, label);
    }
    void deserialize(CSerializer& in) override {
        in.getObject(1, from);
        in.getObject(2, to);
        in.get(3, label);
    }
};

// Holds one field of each kind the serializer supports, under tags 1 to 16 in order. A single
// round trip therefore covers scalars, strings, sequence and associative containers, a nested
// object, object containers keyed by string or int, and ordered pairs.
struct Record : ISerializable {
    bool flag = false;
    std::uint8_t byte = 0;
    std::int32_t number = 0;
    std::uint32_t unsignedNumber = 0;
    float ratio = 0;
    std::string text = "default";
    std::vector<std::string> names;
    std::deque<std::int32_t> numbers;
    std::list<std::string> lines;
    std::map<std::string, std::string> attributes;
    std::set<std::int32_t> ids;
    Segment segment;
    std::vector<Point> points;
    std::map<std::string, std::shared_ptr<Point>> named;
    std::map<std::int32_t, Point> numbered;
    std::vector<std::pair<std::string, std::string>> ordered;

    void serialize(CSerializer& out) const override {
        out.put(1, flag);
        out.put(2, byte);
        out.put(3, number);
        out.put(4, unsignedNumber);
        out.put(5, ratio);
        out.put(6, text);
        out.put(7, names);
        out.put(8, numbers);
        out.put(9, lines);
        out.put(10, attributes);
        out.put(11, ids);
        out.putObject(12, segment);
        out.putObjects(13, points);
        out.putObjects(14, named);
        out.putObjects(15, numbered);
        out.put(16, ordered);
    }
    void deserialize(CSerializer& in) override {
        in.get(1, flag);
        in.get(2, byte);
        in.get(3, number);
        in.get(4, unsignedNumber);
        in.get(5, ratio);
        in.get(6, text);
        in.get(7, names);
        in.get(8, numbers);
        in.get(9, lines);
        in.get(10, attributes);
        in.get(11, ids);
        in.getObject(12, segment);
        in.getObjects(13, points);
        in.getObjects(14, named);
        in.getObjects(15, numbered);
        in.get(16, ordered);
    }
};

Record sampleRecord() {
    Record r;
    r.flag = true;
    r.byte = 0xA5;
    r.number = -123456;
    r.unsignedNumber = 0xFEDCBA98;
    r.ratio = 0.375f;
    // Eighteen bytes, including a NUL and non-ASCII bytes, so the round trip passes only if
    // strings keep their full length rather than stopping at the NUL.
    r.text = std::string("\x82\xA0 with a \0 inside", 18);
    r.names = {"", "one", "two"};
    r.numbers = {1, -2, 3};
    r.lines = {"l1", "l2"};
    r.attributes = {{"file", "room"}, {"id", "bg"}, {"empty", ""}};
    r.ids = {5, -7, 9};
    r.segment.from.x = 1;
    r.segment.from.y = 2;
    r.segment.to.x = 3;
    r.segment.to.y = 4;
    r.segment.label = "seg";
    r.points.resize(3);
    for (int i = 0; i < 3; ++i) r.points[i].x = i * 10, r.points[i].y = i * 10 + 1;
    r.named["a"] = std::make_shared<Point>();
    r.named["a"]->x = 42;
    r.named["b"] = std::make_shared<Point>();
    r.numbered[7].y = 70;
    r.numbered[-1].x = -10;
    // Unsorted and duplicate keys: the vector of pairs must keep both "z" entries and their order,
    // which a map would not.
    r.ordered = {{"z", "last letter first"}, {"a", ""}, {"z", "repeated"}};
    return r;
}

// Compares field by field because the records have no operator==; named points are compared by the
// pointee's x, not by the pointer.
void expectSame(const Record& a, const Record& b) {
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.byte, b.byte);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.unsignedNumber, b.unsignedNumber);
    EXPECT_EQ(a.ratio, b.ratio);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.numbers, b.numbers);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.attributes, b.attributes);
    EXPECT_EQ(a.ids, b.ids);
    EXPECT_EQ(a.ordered, b.ordered);
    EXPECT_EQ(a.segment.from.x, b.segment.from.x);
    EXPECT_EQ(a.segment.from.y, b.segment.from.y);
    EXPECT_EQ(a.segment.to.x, b.segment.to.x);
    EXPECT_EQ(a.segment.to.y, b.segment.to.y);
    EXPECT_EQ(a.segment.label, b.segment.label);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].x, b.points[i].x);
        EXPECT_EQ(a.points[i].y, b.points[i].y);
    }
    ASSERT_EQ(a.named.size(), b.named.size());
    for (const auto& [key, point] : a.named) {
        ASSERT_TRUE(b.named.count(key));
        EXPECT_EQ(point->x, b.named.at(key)->x);
    }
    ASSERT_EQ(a.numbered.size(), b.numbered.size());
    for (const auto& [key, point] : a.numbered) {
        EXPECT_EQ(point.x, b.numbered.at(key).x);
        EXPECT_EQ(point.y, b.numbered.at(key).y);
    }
}

// Serializes one object into a fresh writer; any mode other than LegacyWrite gives the current
// layout.
CMemory write(const ISerializable& object, Mode mode = Mode::Write) {
    CSerializer out = mode == Mode::LegacyWrite ? CSerializer::legacyWriter() : CSerializer();
    object.serialize(out);
    return out.finish();
}

// An empty root still writes its table: one scope, base 0, no entries, then table offset 0, four
// words in all.
TEST(Serializer, RootOnlyStreamIsSixteenBytes) {
    CSerializer out;
    EXPECT_EQ(out.finish().toString(), le({1, 0, 0, 0}));
}

TEST(Serializer, GoldenBytesOfAFlatRecord) {
    CSerializer out;
    out.put(7, std::int32_t{-2});
    out.put(9, std::string(""));
    // Tag 0 puts the byte into the data but adds no table entry, which is why only two entries
    // follow.
    out.put(0, std::uint8_t{0xAB});
    // data: int32 at 0, empty string (4 zero bytes) at 4, untagged byte at 8;
    // table at 9: one scope, base 0, two entries, then T = 9.
    const std::string expected = le({0xFFFFFFFE, 0}) + "\xAB" + le({1, 0, 2, 7, 0, 9, 4, 9});
    EXPECT_EQ(out.finish().toString(), expected);
}

TEST(Serializer, GoldenBytesOfTheLegacyLayout) {
    CSerializer out = CSerializer::legacyWriter();
    out.put(3, std::int32_t{5});
    Point p;
    p.x = 1;
    p.y = 2;
    out.putObject(4, p);
    // Root table at offset 0 (base 24, two entries 3 -> 24, 4 -> 28), the
    // int, then the nested object: its length V 32, then its table (base 24,
    // two entries 1 -> 24, 2 -> 28) relative to the byte after V, x and y.
    const std::string nested = le({32, 24, 2, 1, 24, 2, 28, 1, 2});
    // The root table is six words, 24 bytes, so the int lands at 24 and the nested object at 28. V
    // is 32 because it covers the 24-byte nested table plus x and y.
    const std::string expected = le({24, 2, 3, 24, 4, 28, 5}) + nested;
    EXPECT_EQ(out.finish().toString(), expected);
}

// A stream laid out by hand the way older engines wrote it: the root's table
// at offset 0, each nested object behind a 4-byte value with offsets relative
// to the byte after that value. Fields are stored out of tag order, and the
// root table lists the nested object before the value it skips over.
TEST(Serializer, ReadsAHandMadeLegacyStream) {
    // Root: table (base 32, three entries), then at 32 the string "hi", at 38
    // the int 7, at 42 the nested Point record.
    const std::string point = le({24, 2, 2, 24, 1, 28, 20, 10});  // y = 20 at 24, x = 10 at 28
    // The root table is eight words, so the data starts at 32. The string is a four-byte length 2
    // plus "hi", six bytes, which puts the int at 38 and the point's length word at 42.
    const std::string stream = le({32, 3, 4, 42, 6, 32, 3, 38}) + le({2}) + "hi" + le({7}) +
                               le({static_cast<std::uint32_t>(point.size())}) + point;
    CSerializer in(CMemory::copyOf(stream.data(), stream.size()), Mode::LegacyRead);
    std::string text;
    std::int32_t number = 0;
    Point p;
    // Tags are read in the order 4, 6, 3, the reverse of their offsets; each get returns false for
    // a field it found.
    EXPECT_FALSE(in.getObject(4, p));
    EXPECT_FALSE(in.get(6, text));
    EXPECT_FALSE(in.get(3, number));
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(number, 7);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    std::int32_t absent = 99;
    // Tag 5 is not in the table, so get returns true and the 99 stays in place.
    EXPECT_TRUE(in.get(5, absent));
    EXPECT_EQ(absent, 99);
}

// Each write mode is paired with its matching read mode; the trace names which layout failed.
TEST(Serializer, EveryEncodingRoundTripsInBothLayouts) {
    const Record original = sampleRecord();
    for (Mode writeMode : {Mode::Write, Mode::LegacyWrite}) {
        SCOPED_TRACE(writeMode == Mode::Write ? "current" : "legacy");
        CSerializer in(write(original, writeMode), writeMode == Mode::Write ? Mode::Read : Mode::LegacyRead);
        Record copy;
        copy.deserialize(in);
        expectSame(original, copy);
    }
}

TEST(Serializer, UntaggedStreamIsPlainSequence) {
    // The second argument makes the stream untagged: fields go back to back with no table, and the
    // tags passed in are ignored.
    CSerializer out(1024, true);
    out.put(5, std::int32_t{1});
    Point p;
    p.x = 2;
    p.y = 3;
    out.putObjects(6, std::vector<Point>{p});
    // Expected: the int 1, the vector's count 1, then the point's x 2 and y 3, sixteen bytes with
    // no table.
    const CMemory block = out.finish();
    EXPECT_EQ(block.toString(), le({1, 1, 2, 3}));
    // Read untagged, fields come back in the order they were written, whatever tag is passed.
    CSerializer in(block, Mode::Read, true);
    std::int32_t first = 0;
    std::vector<Point> points;
    EXPECT_FALSE(in.get(5, first));
    EXPECT_FALSE(in.getObjects(6, points));
    EXPECT_EQ(first, 1);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].y, 3);
}

// Reads tags 11, 6 and 3 first and out of order; each get finds its field by tag, so write order
// does not matter in either layout.
TEST(Serializer, FieldsCanBeReadInAnotherOrder) {
    for (Mode writeMode : {Mode::Write, Mode::LegacyWrite}) {
        const Record original = sampleRecord();
        CSerializer in(write(original, writeMode), writeMode == Mode::Write ? Mode::Read : Mode::LegacyRead);
        Record copy;
        std::string text;
        std::int32_t number = 0;
        std::set<std::int32_t> ids;
        EXPECT_FALSE(in.get(11, ids));
        EXPECT_FALSE(in.get(6, text));
        EXPECT_FALSE(in.get(3, number));
        EXPECT_EQ(text, original.text);
        EXPECT_EQ(number, original.number);
        EXPECT_EQ(ids, original.ids);
    }
}

// Version 2 of a record added a field and a nested object; version 1 files
// lack them, and version 1 readers meet fields they do not know.
struct PointV2 : Point {
    // Added in version 2 under tag 3, the same number as Holder's after field; this works because
    // tags only need to be distinct within one scope.
    std::string name = "nameless";
    Point anchor;
    void serialize(CSerializer& out) const override {
        // The new nested object is written before the inherited fields, so an old reader meets an
        // unknown object first.
        out.putObject(9, anchor);
        Point::serialize(out);
        out.put(3, name);
    }
    void deserialize(CSerializer& in) override {
        in.getObject(9, anchor);
        Point::deserialize(in);
        in.get(3, name);
    }
};

// Holds two points behind base-class pointers, so the same type carries version 1 or version 2
// objects. The plain field after them shows whether the reader's scopes stayed in step.
struct Holder : ISerializable {
    std::unique_ptr<Point> first, second;
    std::int32_t after = 0;
    explicit Holder(bool v2) {
        first = v2 ? std::make_unique<PointV2>() : std::make_unique<Point>();
        second = v2 ? std::make_unique<PointV2>() : std::make_unique<Point>();
    }
    void serialize(CSerializer& out) const override {
        out.putObject(1, *first);
        out.putObject(2, *second);
        out.put(3, after);
    }
    void deserialize(CSerializer& in) override {
        in.getObject(1, *first);
        in.getObject(2, *second);
        in.get(3, after);
    }
};

// Each direction is checked in both layouts: version 2 data read into version 1 objects, then
// version 1 data read into version 2 objects.
TEST(Serializer, ReadersAndFilesOfOtherVersionsAgree) {
    for (Mode writeMode : {Mode::Write, Mode::LegacyWrite}) {
        const Mode readMode = writeMode == Mode::Write ? Mode::Read : Mode::LegacyRead;
        Holder v2(true);
        v2.first->x = 11;
        static_cast<PointV2&>(*v2.first).anchor.x = 99;
        v2.second->y = 22;
        v2.after = 33;
        // An old reader skips the unknown nested field and keeps its scopes in step.
        Holder v1(false);
        CSerializer oldIn(write(v2, writeMode), readMode);
        v1.deserialize(oldIn);
        EXPECT_EQ(v1.first->x, 11);
        EXPECT_EQ(v1.second->y, 22);
        // after reads back as 33 only if skipping the unknown anchor and name left the reader in
        // the root scope.
        EXPECT_EQ(v1.after, 33);
        // A new reader of an old file keeps its defaults.
        Holder old(false);
        old.first->x = 5;
        old.second->y = 6;
        Holder fresh(true);
        CSerializer newIn(write(old, writeMode), readMode);
        fresh.deserialize(newIn);
        EXPECT_EQ(fresh.first->x, 5);
        EXPECT_EQ(fresh.second->y, 6);
        EXPECT_EQ(static_cast<PointV2&>(*fresh.first).name, "nameless");
        EXPECT_EQ(static_cast<PointV2&>(*fresh.second).anchor.x, -1);
    }
}

// Elements that write nothing and elements whose first field is an object
// share their base with a neighbour; every element must still get its own.
struct Maybe : ISerializable {
    // While present is false nothing is written, so element 2 has an empty scope, and elements 0,
    // 1 and 3 each open with a nested object.
    bool present = false;
    Point point;
    std::int32_t tail = 0;
    void serialize(CSerializer& out) const override {
        if (!present) return;
        out.putObject(1, point);
        out.put(2, tail);
    }
    void deserialize(CSerializer& in) override {
        in.getObject(1, point);
        in.get(2, tail);
    }
};

TEST(Serializer, ScopesSharingABaseAreAllKept) {
    std::vector<Maybe> list(4);
    list[0].present = true;
    list[0].point.x = 1;
    list[0].tail = 10;
    list[1].present = true;
    list[1].point.x = 2;
    list[1].tail = 20;
    list[3].present = true;
    list[3].point.y = 4;
    list[3].tail = 40;
    for (Mode writeMode : {Mode::Write, Mode::LegacyWrite}) {
        CSerializer out = writeMode == Mode::Write ? CSerializer() : CSerializer::legacyWriter();
        out.putObjects(1, list);
        out.put(2, std::int32_t{77});
        CSerializer in(out.finish(), writeMode == Mode::Write ? Mode::Read : Mode::LegacyRead);
        std::vector<Maybe> copy;
        std::int32_t after = 0;
        ASSERT_FALSE(in.getObjects(1, copy));
        EXPECT_FALSE(in.get(2, after));
        ASSERT_EQ(copy.size(), 4u);
        EXPECT_EQ(copy[0].point.x, 1);
        EXPECT_EQ(copy[0].tail, 10);
        EXPECT_EQ(copy[1].point.x, 2);
        EXPECT_EQ(copy[1].tail, 20);
        // Element 2 wrote nothing, so it reads back with its defaults.
        EXPECT_EQ(copy[2].tail, 0);
        EXPECT_EQ(copy[3].point.y, 4);
        EXPECT_EQ(copy[3].tail, 40);
        EXPECT_EQ(after, 77);
    }
}

// A found container is replaced, not appended to, so old1 and old2 are gone; a missing tag leaves
// its container as it was.
TEST(Serializer, MissingContainerIsKeptAndPresentOneIsReplaced) {
    CSerializer out;
    out.put(1, std::vector<std::string>{"new"});
    CSerializer in(out.finish());
    std::vector<std::string> present{"old1", "old2"};
    std::vector<std::string> missing{"kept"};
    EXPECT_FALSE(in.get(1, present));
    EXPECT_TRUE(in.get(2, missing));
    EXPECT_EQ(present, std::vector<std::string>{"new"});
    EXPECT_EQ(missing, std::vector<std::string>{"kept"});
}

TEST(Serializer, DamagedLengthsKeepTheOldValueAndPosition) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Untagged streams, so that the damaged length is the first thing read;
    // each ends with an int32 7 that must still be readable afterwards.
    const Case cases[] = {
        {"length near 2 GiB", le({0x7FFFFFF0, 7})},
        {"length of all ones", le({0xFFFFFFFF, 7})},
        {"length one past the end", le({5, 7})},
    };
    // Each case holds a bad length followed by a 7, in an eight-byte block the length cannot fit.
    // For "one past the end", a length of 5 needs bytes 4 to 8 but only bytes 4 to 7 exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMemory block = CMemory::copyOf(c.bytes);
        {
            // A fresh reader for each group, so each group starts at the damaged length.
            CSerializer in(block, Mode::Read, true);
            std::string text = "old";
            EXPECT_TRUE(in.get(0, text));
            EXPECT_EQ(text, "old");
        }
        {
            CSerializer in(block, Mode::Read, true);
            std::vector<std::int32_t> numbers{9};
            std::map<std::string, std::string> map{{"k", "v"}};
            std::vector<Point> objects(1);
            // Both reads start from the same offset, which shows that a failed container read does
            // not move the reader.
            EXPECT_TRUE(in.get(0, numbers));
            EXPECT_TRUE(in.get(0, map));
            EXPECT_EQ(numbers, std::vector<std::int32_t>{9});
            EXPECT_EQ(map.size(), 1u);
            std::uint32_t length = 0, next = 0;
            // Read as a plain uint32, the length succeeds and the next value is the 7, so the
            // reader had not moved off offset 0.
            EXPECT_FALSE(in.get(0, length));
            EXPECT_FALSE(in.get(0, next));
            EXPECT_EQ(next, 7u);
        }
    }
}

// Cuts the stream at every length short of the whole and deserializes each prefix; every read must
// end with defaults or real values.
TEST(Serializer, EveryTruncatedPrefixReadsSafelyWithDefaults) {
    const Record original = sampleRecord();
    for (Mode writeMode : {Mode::Write, Mode::LegacyWrite}) {
        const std::string whole = write(original, writeMode).toString();
        for (size_t length = 0; length < whole.size(); ++length) {
            CSerializer in(CMemory::copyOf(whole.data(), length),
                           writeMode == Mode::Write ? Mode::Read : Mode::LegacyRead);
            Record copy;
            copy.deserialize(in);
            if (writeMode == Mode::Write) {
                // The table is at the end: any cut loses it and every field.
                EXPECT_EQ(copy.text, "default");
                EXPECT_TRUE(copy.points.empty());
            } else if (copy.text != "default") {
                EXPECT_EQ(copy.text, original.text);
            }
        }
    }
}

struct Tween {
    float value = 0;
};

// Accepts only std::any values holding a Tween and refuses every other type by returning false;
// the float goes under tag 3.
class TweenExtension : public ISerializerExtension {
public:
    bool write(CSerializer& out, const std::any& value) override {
        const auto* tween = std::any_cast<Tween>(&value);
        if (!tween) return false;
        out.put(3, tween->value);
        return true;
    }
    // Reads into the Tween already held by the any, so the caller must seed the any with that
    // type, as the test does.
    bool read(CSerializer& in, std::any& value) override {
        auto* tween = std::any_cast<Tween>(&value);
        if (!tween) return false;
        in.get(3, tween->value);
        return true;
    }
};

TEST(Serializer, AnyValuesGoThroughTheFirstExtensionThatAcceptsThem) {
    auto extension = std::make_shared<TweenExtension>();
    // The registration lasts until it is undone, so it is removed at the end; only EXPECT checks
    // come before that, so a failure cannot skip the removal.
    registerSerializerExtension(extension);
    for (Mode writeMode : {Mode::Write, Mode::LegacyWrite}) {
        CSerializer out = writeMode == Mode::Write ? CSerializer() : CSerializer::legacyWriter();
        out.putAny(1, std::any(Tween{2.5f}));
        out.putAny(2, std::any(std::string("nobody handles me")));
        out.put(3, std::int32_t{8});
        CSerializer in(out.finish(), writeMode == Mode::Write ? Mode::Read : Mode::LegacyRead);
        std::any tween = Tween{};
        std::any text = std::string("kept");
        std::int32_t after = 0;
        EXPECT_FALSE(in.getAny(1, tween));
        EXPECT_TRUE(in.getAny(2, text)) << "a refused value is not written";
        EXPECT_FALSE(in.get(3, after));
        EXPECT_EQ(std::any_cast<Tween>(tween).value, 2.5f);
        EXPECT_EQ(std::any_cast<std::string>(text), "kept");
        EXPECT_EQ(after, 8);
    }
    unregisterSerializerExtension(extension);
}

// Writes 100 pieces of 1 to 7 bytes, 395 bytes in all, starting with a 16-byte chunk. Chunks of
// 16, 32, 64, 128 and 256 hold 496 bytes, so five chunks are enough, where one chunk per write
// would give 100.
TEST(BinaryStream, ChunksGrowGeometricallyAndGatherInOrder) {
    CBinaryStream stream(16);
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        const std::string piece(static_cast<size_t>(i % 7 + 1), static_cast<char>('a' + i % 26));
        stream.write(piece.data(), piece.size());
        expected += piece;
    }
    EXPECT_EQ(stream.finish().toString(), expected);
    EXPECT_LE(stream.chunkCount(), 6u);  // 16, 32, 64, 128, 256... not one per write
    CBinaryStream big(16);
    const std::string large(5000, 'x');
    // A single 5000-byte write into a fresh stream must end up in one chunk, not be split across
    // growing chunks.
    big.write(large.data(), large.size());
    EXPECT_EQ(big.chunkCount(), 1u);
}

}  // namespace
}  // namespace selvane
