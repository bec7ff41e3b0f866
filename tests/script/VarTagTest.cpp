/*
 * Unit-tests CVarTag, which runs var tags against an IVarHost. The FakeHost here supplies a
 * variable store in a chosen encoding, a file factory, a fullscreen flag, an optional display tree
 * and a list that collects script error messages. Each test builds a var block through run, with
 * name and system attributes, then reads the variables the tag wrote, or checks that none were
 * written and which errors came back. The seed 5489 makes random draws comparable with a
 * std::mt19937. Some tests set process-wide configuration in CDynamicVariables and clear it
 * afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "config/CDynamicVariables.h"
#include "script/CVarTag.h"
#include "ScopedTimeZone.h"

namespace selvane {
namespace {

// Collects each script error message instead of reporting it, so tests can assert on the exact
// texts and their order. display returns whatever tree a test installs, null by default.
class FakeHost : public IVarHost {
public:
    explicit FakeHost(TextEncoding encoding) : m_encoding(encoding), m_variables(encoding) {}
    CSelvaneVariables& variables() override { return m_variables; }
    TextEncoding encoding() const override { return m_encoding; }
    CFileFactory& files() override { return m_files; }
    void scriptError(const CScriptBlock&, std::string_view message) override { errors.emplace_back(message); }
    bool isFullscreen() override { return fullscreen; }
    IRunnerDisplay* display() override { return tree; }

    // Public, so tests can read the errors and switch fullscreen and the display tree between
    // runs.
    std::vector<std::string> errors;
    bool fullscreen = false;
    IRunnerDisplay* tree = nullptr;

private:
    TextEncoding m_encoding;
    CSelvaneVariables m_variables;
    CFileFactory m_files;
};

class VarTag : public ::testing::Test {
protected:
    // tag is built over host, so host must stay declared before tag: members start in declaration
    // order. 5489 is the seed the draw test repeats.
    explicit VarTag(TextEncoding encoding = TextEncoding::Utf8) : host(encoding), tag(host, 5489u) {}

    void run(CScriptBlock::Attributes attributes) { tag.run(CScriptBlock("var", std::move(attributes), 1)); }
    CSelvaneVariables& vars() { return host.variables(); }
    bool has(std::string_view name) { return vars().find(name) != nullptr; }

    FakeHost host;
    CVarTag tag;
};

TEST_F(VarTag, DataIsAPlainAssignmentEvenWhenEmptyAndWithASystem) {
    run({{"name", "a"}, {"data", "x"}});
    EXPECT_EQ(vars().getString("a"), "x");
    // A data attribute, even an empty one, wins over system: the value becomes the empty string,
    // not the os result.
    run({{"name", "a"}, {"data", ""}, {"system", "os"}});
    EXPECT_EQ(vars().getString("a"), "");
    run({{"name", "b"}, {"system", "os"}});
    EXPECT_EQ(vars().getString("b"), "windows");
    run({{"name", "c"}, {"system", "OS"}});  // names are case-sensitive: nothing happens
    EXPECT_FALSE(has("c"));
    // None of these assignments, not even the unknown upper-case system name, reports a script
    // error.
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(VarTag, VarExistAsksTheTopFrameOnlyWhenLocal) {
    run({{"name", "r"}, {"system", "var_exist"}, {"target", "x"}, {"local", "1"}});
    EXPECT_EQ(vars().getInt("r"), 0);  // no frame at all
    vars().setInt("x", 1);
    vars().pushFrame();
    vars().topFrame()->setInt("low", 1);
    vars().pushFrame();
    vars().topFrame()->setInt("top", 1);
    // With local on, only the top frame answers. low sits in the lower frame and x in the main
    // store, so both give 0.
    const std::pair<std::string, std::string> locals[] = {{"1", "top"}, {"1", "low"}, {"1", "x"}};
    const int localResults[] = {1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        run({{"name", "r"}, {"system", "var_exist"}, {"target", locals[i].second}, {"local", locals[i].first}});
        EXPECT_EQ(vars().getInt("r"), localResults[i]) << locals[i].second;
    }
    // "0" is off: the normal lookup, top frame then main store.
    const std::pair<std::string, int> normal[] = {{"top", 1}, {"low", 0}, {"x", 1}, {"none", 0}};
    for (const auto& [target, result] : normal) {
        run({{"name", "r"}, {"system", "var_exist"}, {"target", target}, {"local", "0"}});
        EXPECT_EQ(vars().getInt("r"), result) << target;
    }
}

TEST_F(VarTag, DeleteAndArray) {
    // a.size says 2 while only a.0 exists. array only resets the count to 0, and delete then
    // removes both the elements and the size.
    vars().setInt("a.size", 2);
    vars().setString("a.0", "x");
    vars().setString("s.keep", "k");
    vars().setString("g.gone", "g");
    run({{"name", "a"}, {"system", "array"}});
    EXPECT_EQ(vars().getInt("a.size"), 0);
    EXPECT_TRUE(has("a.0"));  // elements stay
    run({{"name", "a"}, {"system", "delete"}});
    EXPECT_FALSE(has("a.0"));
    EXPECT_FALSE(has("a.size"));
    // An empty name clears the store: the g. variable goes, but the s. one stays.
    run({{"name", ""}, {"system", "delete"}});
    EXPECT_FALSE(has("g.gone"));
    EXPECT_EQ(vars().getString("s.keep"), "k");
}

TEST_F(VarTag, RandomStaysInRangeAndRefusesAnEmptyRange) {
    std::set<int> dice;
    // 600 die rolls make every face show up with very high probability, and the test needs all
    // six.
    for (int i = 0; i < 600; ++i) {
        run({{"name", "d"}, {"system", "random"}, {"min", "1"}, {"max", "6"}});
        dice.insert(vars().getInt("d"));
        // With neither min nor max, a draw is the raw value from 0 to 65535.
        run({{"name", "r"}, {"system", "random"}});
        EXPECT_GE(vars().getInt("r"), 0);
        EXPECT_LE(vars().getInt("r"), 65535);
    }
    EXPECT_EQ(dice, (std::set<int>{1, 2, 3, 4, 5, 6}));
    // max = min - 1 divides by zero: nothing is set.
    run({{"name", "z"}, {"system", "random"}, {"min", "5"}, {"max", "4"}});
    EXPECT_FALSE(has("z"));
    // The whole 32-bit range does not overflow; a draw is 0 ... 65535.
    run({{"name", "w"}, {"system", "random"}, {"min", "-2147483648"}, {"max", "2147483647"}});
    ASSERT_TRUE(has("w"));
    // The result stays within 65535 above min, so the sum never wraps past the top of the range.
    EXPECT_LE(vars().getInt("w"), -2147483648LL + 65535);
    // Only max: min reads as 0.
    run({{"name", "m"}, {"system", "random"}, {"max", "3"}});
    EXPECT_GE(vars().getInt("m"), 0);
    EXPECT_LE(vars().getInt("m"), 3);
}

TEST_F(VarTag, RandomDrawsAreTheSeededMersenneTwisterModulo65536) {
    // Same seed as the fixture, so the first two draws must equal the first two reference outputs
    // reduced modulo 65536.
    std::mt19937 reference(5489u);
    EXPECT_EQ(tag.draw(), static_cast<int>(reference() % 65536));
    EXPECT_EQ(tag.draw(), static_cast<int>(reference() % 65536));
}

TEST_F(VarTag, LengthAndSubstrModes) {
    const std::string ai = "\xe3\x81\x82\xe3\x81\x84";
    run({{"name", "b"}, {"system", "length"}, {"source", ai}});
    run({{"name", "c"}, {"system", "length"}, {"source", ai}, {"mode", "1"}});
    run({{"name", "x"}, {"system", "length"}, {"source", ai}, {"mode", "2"}});
    // mode 0, the default, counts bytes (6), and mode 1 counts characters (2). Mode 2 is unknown
    // and sets nothing.
    EXPECT_EQ(vars().getInt("b"), 6);
    EXPECT_EQ(vars().getInt("c"), 2);
    EXPECT_FALSE(has("x"));
    run({{"name", "s"}, {"system", "substr"}, {"source", ai}, {"position", "1"}, {"length", "1"}, {"mode", "1"}});
    EXPECT_EQ(vars().getString("s"), "\xe3\x81\x84");
    // substr refuses mode 2 in the same quiet way, without any script error.
    run({{"name", "y"}, {"system", "substr"}, {"source", "abc"}, {"position", "0"}, {"mode", "2"}});
    EXPECT_FALSE(has("y"));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(VarTag, SubstrErrorsSetNothing) {
    // The first call fails the range test (1 + 3 > 3), and the second has a negative position. The
    // errors arrive in call order, and s is never set.
    run({{"name", "s"}, {"system", "substr"}, {"source", "abc"}, {"position", "1"}, {"length", "3"}});
    run({{"name", "s"}, {"system", "substr"}, {"source", "abc"}, {"position", "-1"}});
    EXPECT_THAT(host.errors,
                ::testing::ElementsAre(
                    "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。",
                    "positionパラメータまたはlengthパラメータに負の値が設定されています。"));
    EXPECT_FALSE(has("s"));
}

TEST_F(VarTag, ExplodeAndImplodeRoundTrip) {
    // The backslash escapes a comma, and two commas in a row give an empty element, so the source
    // splits into 3.
    run({{"name", "e"}, {"system", "explode"}, {"source", "a\\,b,,c"}});
    EXPECT_EQ(vars().getInt("e.size"), 3);
    EXPECT_EQ(vars().getString("e.0"), "a,b");
    EXPECT_EQ(vars().getString("e.1"), "");
    EXPECT_EQ(vars().getString("e.2"), "c");
    run({{"name", "j"}, {"system", "implode"}, {"source", "e"}, {"delimiter", "+"}});
    // The separator is the delimiter attribute, and the unescaped comma stays inside the first
    // element.
    EXPECT_EQ(vars().getString("j"), "a,b++c");
    // An empty source still gives one empty element and size 1.
    run({{"name", "e"}, {"system", "explode"}, {"source", ""}});
    EXPECT_EQ(vars().getInt("e.size"), 1);
    EXPECT_EQ(vars().getString("e.0"), "");
    EXPECT_EQ(vars().getString("e.2"), "c");  // a longer earlier array keeps its tail
    // An array that does not exist implodes to the empty string rather than leaving j untouched.
    run({{"name", "j"}, {"system", "implode"}, {"source", "none"}});
    EXPECT_EQ(vars().getString("j"), "");
    // An empty delimiter never matches: one element.
    run({{"name", "k"}, {"system", "explode"}, {"source", "a,b"}, {"delimiter", ""}});
    EXPECT_EQ(vars().getInt("k.size"), 1);
    EXPECT_EQ(vars().getString("k.0"), "a,b");
    // Without a source, neither explode nor implode writes anything, not even a size.
    run({{"name", "n"}, {"system", "explode"}});
    run({{"name", "n"}, {"system", "implode"}});
    EXPECT_FALSE(has("n"));
    EXPECT_FALSE(has("n.size"));
}

TEST_F(VarTag, ConvertEncodingChecksItsAttributesInOrder) {
    struct Case {
        CScriptBlock::Attributes attributes;
        std::string error;
    };
    // to is checked before source, so a missing to is reported even when source is also missing. A
    // to spelled with a hyphen is refused as invalid.
    const Case cases[] = {
        {{{"source", "a"}}, "変換先文字コード(to)の指定がありません。"},
        {{}, "変換先文字コード(to)の指定がありません。"},
        {{{"to", "utf8"}}, "変換元(source)の指定がありません。"},
        {{{"to", "utf-8"}, {"source", "a"}}, "変換先文字コード(to)の指定が不正です。"},
    };
    for (const Case& c : cases) {
        host.errors.clear();
        // name and system are added to each case, so only the listed attributes vary.
        auto attributes = c.attributes;
        attributes["name"] = "r";
        attributes["system"] = "convert_encoding";
        run(attributes);
        // Exactly one error per case: checking stops at the first failure.
        EXPECT_THAT(host.errors, ::testing::ElementsAre(c.error));
        EXPECT_FALSE(has("r"));
    }
}

TEST_F(VarTag, ConvertEncodingNamedAndDetected) {
    const std::string sjis = "\x82\xa0\x82\xa2";
    const std::string utf8 = "\xe3\x81\x82\xe3\x81\x84";
    run({{"name", "a"}, {"system", "convert_encoding"}, {"source", sjis}, {"from", "sjis"}, {"to", "utf8"}});
    // An unrecognised from value, and a missing one in the next call, both still give the right
    // result.
    run({{"name", "b"}, {"system", "convert_encoding"}, {"source", sjis}, {"from", "other"}, {"to", "utf8"}});
    run({{"name", "c"}, {"system", "convert_encoding"}, {"source", utf8}, {"to", "sjis"}});
    // to_utf8 and to_sjis take only a source and match the convert_encoding results.
    run({{"name", "d"}, {"system", "to_utf8"}, {"source", sjis}});
    run({{"name", "e"}, {"system", "to_sjis"}, {"source", utf8}});
    EXPECT_EQ(vars().getString("a"), utf8);
    EXPECT_EQ(vars().getString("b"), utf8);
    EXPECT_EQ(vars().getString("c"), sjis);
    EXPECT_EQ(vars().getString("d"), utf8);
    EXPECT_EQ(vars().getString("e"), sjis);
}

TEST_F(VarTag, DateBreaksDownInLocalTime) {
    // JST-9 puts local time nine hours ahead of UTC, so 06:07 UTC reads as hour 15 of the same
    // day.
    const test::ScopedTimeZone zone("JST-9");
    run({{"name", "t"}, {"system", "date"}, {"unixtime", "1614924428"}});  // 2021-03-05 06:07:08 UTC
    const std::pair<const char*, int> fields[] = {{"t.year", 2021}, {"t.month", 3},   {"t.day", 5},
                                                  {"t.hour", 15},   {"t.minute", 7}, {"t.second", 8}};
    for (const auto& [field, value] : fields) EXPECT_EQ(vars().getInt(field), value) << field;
    run({{"name", "now"}, {"system", "unixtime"}});
    // unixtime reads the current clock, and five seconds of slack covers a slow run.
    EXPECT_NEAR(vars().getInt("now"), static_cast<double>(std::time(nullptr)), 5);
}

TEST_F(VarTag, ConfigurationWindowAndCommandLine) {
    // CDynamicVariables is a single process-wide instance, so the test clears it at the end to
    // keep other tests unaffected.
    auto& config = CDynamicVariables::instance();
    config.setInt("ini.Width", 1280);
    config.setInt("ini.Height", 720);
    // Each ApplicationArguments entry becomes p.<key>. An entry with an empty value still creates
    // its variable.
    config.setMap("ApplicationArguments", {{"0", "game.exe"}, {"debug", ""}, {"level", "3"}});
    host.fullscreen = true;
    run({{"name", "w"}, {"system", "screen_width"}});
    run({{"name", "h"}, {"system", "screen_height"}});
    run({{"name", "f"}, {"system", "fullscreen"}});
    run({{"name", "m"}, {"system", "minimize"}});
    run({{"name", "p"}, {"system", "get_exe_parameter"}});
    EXPECT_EQ(vars().getInt("w"), 1280);
    EXPECT_EQ(vars().getInt("h"), 720);
    // fullscreen mirrors the host flag set just above.
    EXPECT_EQ(vars().getInt("f"), 1);
    EXPECT_EQ(vars().getInt("m"), 0);
    EXPECT_EQ(vars().getString("p.0"), "game.exe");
    EXPECT_TRUE(has("p.debug"));
    EXPECT_EQ(vars().getString("p.level"), "3");
    config.clear();
}

TEST_F(VarTag, EncodersThroughTheTag) {
    run({{"name", "u"}, {"system", "url_encode"}, {"source", "a b~"}});
    run({{"name", "v"}, {"system", "url_decode"}, {"source", "a+b%41"}});
    run({{"name", "c"}, {"system", "character_reference_to_utf8"}, {"source", "&#65;&#x3042;"}});
    run({{"name", "b"}, {"system", "base64_encode"}, {"source", "foobar"}});
    // The 19-byte key is refused by the encoder, yet the tag still creates h with an empty value.
    run({{"name", "h"}, {"system", "hmac_sha1_base64"}, {"message", "m"}, {"key", std::string(19, 'k')}});
    run({{"name", "f"}, {"system", "find"}, {"source", "abc"}, {"string", "c"}});
    EXPECT_EQ(vars().getString("u"), "a%20b~");
    EXPECT_EQ(vars().getString("v"), "a bA");
    EXPECT_EQ(vars().getString("c"), "A\xe3\x81\x82");
    EXPECT_EQ(vars().getString("b"), "Zm9vYmFy");
    EXPECT_TRUE(has("h"));
    EXPECT_EQ(vars().getString("h"), "");
    EXPECT_EQ(vars().getInt("f"), 2);
}

TEST_F(VarTag, FileUpdateTimeGivesNoexistAndBypassesTheGlobalFlag) {
    // The save folder points to a path that should not exist, so the lookup fails and the noexist
    // text is stored instead.
    CDynamicVariables::instance().setString("SaveDataPath", "/nonexistent-selvane-folder");
    run({{"name", "g.t"}, {"system", "file_update_time"}, {"file", "x.dat"}, {"noexist", "none"}});
    EXPECT_EQ(vars().getString("g.t"), "none");
    // Writing a g. variable through this function must not mark the globals as changed.
    EXPECT_FALSE(vars().globalChanged());
    // A file that cannot be read still creates c, with an empty value.
    run({{"name", "c"}, {"system", "file_crc"}, {"file", "/nonexistent-selvane-folder/x"}});
    EXPECT_TRUE(has("c"));
    EXPECT_EQ(vars().getString("c"), "");
    CDynamicVariables::instance().clear();
}

TEST_F(VarTag, FontListsAreSortedUniqueAndVerticalOnesAreTheAtFaces) {
    run({{"name", "f"}, {"system", "get_font"}});
    const int size = vars().getInt("f.size");
    for (int i = 1; i < size; ++i) {
        // Each name must be strictly less than the next, so the list is sorted with no duplicates.
        EXPECT_LT(vars().getString("f." + std::to_string(i - 1)), vars().getString("f." + std::to_string(i)));
    }
    run({{"name", "m"}, {"system", "get_font"}, {"monospace", "1"}});
    // Filtering to monospace fonts can only shorten the list.
    EXPECT_LE(vars().getInt("m.size"), size);
    run({{"name", "v"}, {"system", "get_font"}, {"vertical", "1"}});
    // The vertical list has the same length, and each entry is the matching plain name with @ in
    // front.
    EXPECT_EQ(vars().getInt("v.size"), size);
    for (int i = 0; i < size; ++i)
        EXPECT_EQ(vars().getString("v." + std::to_string(i)), "@" + vars().getString("f." + std::to_string(i)));
}

TEST_F(VarTag, MessageAndBacklogQueriesWithoutMessageLayersWriteNothing) {
    // With no display tree installed, none of these queries reports an error or writes q or
    // q.size.
    for (const char* system : {"get_message_tags", "get_message_layer_width", "get_backlog_size", "get_backlog_tags"}) {
        host.errors.clear();
        run({{"name", "q"}, {"system", system}, {"id", "m"}});
        EXPECT_TRUE(host.errors.empty()) << system;
    }
    EXPECT_FALSE(has("q"));
    EXPECT_FALSE(has("q.size"));
}

class VarTagShiftJis : public VarTag {
protected:
    // Same fixture, but the host's variable store and text use Shift_JIS.
    VarTagShiftJis() : VarTag(TextEncoding::ShiftJis) {}
};

TEST_F(VarTagShiftJis, CharacterModeStepsOverTrailBytes) {
    const std::string text = "\x95\x5c\x82\xa0" "a";  // 表あa
    run({{"name", "n"}, {"system", "length"}, {"source", text}, {"mode", "1"}});
    // Three characters from five bytes: the trail bytes are stepped over, not counted.
    EXPECT_EQ(vars().getInt("n"), 3);
    run({{"name", "s"}, {"system", "substr"}, {"source", text}, {"position", "1"}, {"length", "2"}, {"mode", "1"}});
    EXPECT_EQ(vars().getString("s"), "\x82\xa0" "a");
    // The 0x5C trail byte of 表 is no escape character.
    run({{"name", "e"}, {"system", "explode"}, {"source", "\x95\x5c,b"}});
    EXPECT_EQ(vars().getInt("e.size"), 2);
    EXPECT_EQ(vars().getString("e.0"), "\x95\x5c");
}

// A display tree of two nodes, one inside a container.
class TwoNodes : public IRunnerDisplay {
public:
    // Finds the node by exact id among allLayerInfo. A miss returns false and leaves info as it
    // was.
    bool layerInfo(std::string_view path, LayerInfo& info) override {
        for (const auto& [id, node] : allLayerInfo())
            if (id == path) {
                info = node;
                return true;
            }
        return false;
    }
    std::vector<std::pair<std::string, LayerInfo>> allLayerInfo() override {
        LayerInfo box;
        // box sets only width and visible, and face sets the rest. Fields left unset keep their
        // defaults.
        box.width = 10, box.visible = 1;
        LayerInfo face;
        face.left = -3, face.alpha = 128, face.xscale = 150, face.colormultiply = 0xFF8000, face.visible = 1;
        // Nodes are returned in this order, so box.face is element 1 in list style.
        return {{"box", box}, {"box.face", face}};
    }
};

TEST_F(VarTag, GetLayerInfoReportsOneNodeOrEveryNode) {
    TwoNodes tree;
    host.tree = &tree;
    // One id fills one.<field> for every field, grayscale included, although TwoNodes never sets
    // it.
    run({{"name", "one"}, {"system", "get_layer_info"}, {"id", "box.face"}});
    EXPECT_EQ(vars().getInt("one.left"), -3);
    EXPECT_EQ(vars().getInt("one.alpha"), 128);
    EXPECT_EQ(vars().getInt("one.xscale"), 150);
    EXPECT_EQ(vars().getInt("one.colormultiply"), 0xFF8000);
    EXPECT_EQ(vars().getInt("one.visible"), 1);
    EXPECT_TRUE(has("one.grayscale"));
    // An unknown id writes none of the fields.
    run({{"name", "none"}, {"system", "get_layer_info"}, {"id", "missing"}});
    EXPECT_FALSE(has("none.left"));

    // With no id, every node is listed as all.<index>.<field> with its id, plus all.size.
    run({{"name", "all"}, {"system", "get_layer_info"}});
    EXPECT_EQ(vars().getInt("all.size"), 2);
    EXPECT_EQ(vars().getString("all.1.id"), "box.face");
    EXPECT_EQ(vars().getInt("all.1.left"), -3);
    // style=map keys each node by its id, so map.box.face.id holds the id of the inner node.
    run({{"name", "map"}, {"system", "get_layer_info"}, {"style", "map"}});
    EXPECT_EQ(vars().getString("map.box.face.id"), "box.face");
    EXPECT_EQ(vars().getInt("map.box.width"), 10);
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
}

}  // namespace
}  // namespace selvane
