/*
 * Checks that script blocks and script variables survive a save through CSerializer and back. Each
 * test writes either with serialize or with raw numbered put calls, turns the writer into a
 * CMemory with finish, and reads it back through a CSerializer built over that memory. The block
 * tests cover a full round trip, a record whose first field holds zero, and a record holding only
 * some of its fields. The variable test checks which prefixes travel in the slot data, and that
 * loading replaces slot state but keeps the receiver's globals.
 */
#include <gtest/gtest.h>

#include "save/CSerializer.h"
#include "script/CScriptBlock.h"
#include "script/CSelvaneVariables.h"

namespace selvane {
namespace {

// Works for any type with a const serialize(CSerializer&) member. finish hands back the written
// bytes so that a reading CSerializer can be built over them.
template <class T>
CMemory write(const T& object) {
    CSerializer out;
    object.serialize(out);
    return out.finish();
}

TEST(ScriptBlockSaving, RoundTripsNameLineAndAttributes) {
    // One attribute name starts with a control character and one value is empty, so the round trip
    // must keep both exactly as written.
    const CScriptBlock original("lyc", {{"id", "bg"}, {"\vindex", "3"}, {"file", ""}}, 42);
    CSerializer in(write(original));
    CScriptBlock copy;
    copy.deserialize(in);
    EXPECT_EQ(copy, original);
}

TEST(ScriptBlockSaving, OldTextBlockOfKindZeroReadsAsPrint) {
    CSerializer out;
    out.put(1, std::int32_t{0});
    out.put(2, std::int32_t{7});
    out.put(3, "abc");
    CSerializer in(out.finish());
    CScriptBlock block;
    block.deserialize(in);
    EXPECT_EQ(block, CScriptBlock("print", {{"data", "abc"}}, 7));
}

TEST(ScriptBlockSaving, MissingFieldsKeepTheirValues) {
    CSerializer out;
    // Only field 3 is present. It replaces the name, while the attributes and line set before the
    // load stay.
    out.put(3, "name");
    CSerializer in(out.finish());
    CScriptBlock block("old", {{"a", "1"}}, 5);
    block.deserialize(in);
    EXPECT_EQ(block, CScriptBlock("name", {{"a", "1"}}, 5));
}

TEST(VariableSaving, WritesSlotVariablesAndFramesAndLoadKeepsGlobals) {
    CSelvaneVariables original(TextEncoding::Utf8);
    original.setInt("f.count", 3);
    original.setString("name", "x");
    original.setInt("g.kept", 1);
    original.setInt("t.temp", 1);
    original.setInt("s.sys", 1);
    original.pushFrame();
    original.topFrame()->setString("a", "1");
    const CMemory saved = write(original);

    // The receiver starts with its own g., f. and t. variables, so the load shows which of them
    // are replaced and which survive.
    CSelvaneVariables loaded(TextEncoding::Utf8);
    loaded.setInt("g.other", 2);
    loaded.setInt("f.gone", 2);
    loaded.setInt("t.gone", 2);
    CSerializer in(saved);
    loaded.deserialize(in);
    EXPECT_EQ(loaded.getString("f.count"), "3");
    EXPECT_EQ(loaded.getString("name"), "x");
    // CVariables::find is called directly so that the main store is asked, not the frames.
    EXPECT_EQ(loaded.CVariables::find("f.gone"), nullptr);
    EXPECT_EQ(loaded.CVariables::find("t.gone"), nullptr);
    // The g. name written before saving does not come back, and the receiver's own g. name
    // survives the load.
    EXPECT_EQ(loaded.CVariables::find("g.kept"), nullptr) << "globals travel in the global data, not the slot";
    EXPECT_EQ(loaded.getInt("g.other"), 2);
    ASSERT_EQ(loaded.frameCount(), 1u);
    EXPECT_EQ(loaded.getString("a"), "1");
}

}  // namespace
}  // namespace selvane
