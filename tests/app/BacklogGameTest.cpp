// The backlog's layer view in a running game: the backloglayer tag binds it
// into the display tree, it starts scrolled to the newest page, the scripts
// scroll it through the node's `top`, and the queries report what shows.
#include <gtest/gtest.h>

#include <string>

#include "app/InProcessRun.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// Five lines at font size 60, each ended by [rp], become the five backlog pages that both
// get_page_size and get_backlog_size report.
TEST(BacklogGame, TheLayerViewStartsAtTheNewestPageAndScrollsWithTop) {
    test::TempDir dir;
    dir.write("game/system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
    dir.write("game/main.svt",
              "[chgmsg id=m]\n"
              "[font size=60 rubysize=0 left=0 top=0 width=320 height=240]\n"
              "あ[rp]\nい[rp]\nう[rp]\nえ[rp]\nお[rp]\n"
              "[backloglayer id=log bind=1 set_margin_top=10 set_margin_middle=10 set_margin_bottom=10][flip]\n"
              "[wait time=100]\n"
              "[backloglayer get_page_size=size get_displayed_page_min=min get_displayed_page_max=max "
              "get_scroll_max=scroll page=0 get_page_offset=offset]\n"
              "[lyprop id=log top=0]\n"
              "[wait time=100]\n"
              "[backloglayer get_displayed_page_min=min2 get_displayed_page_max=max2 page=9 get_page_offset=none]\n"
              "[var name=pages system=get_backlog_size]\n"
              "[var name=tags system=get_backlog_tags page=4]\n"
              "[backloglayer bind=0 get_displayed_page_min=min3]\n"
              "[exit]\n");
    RuntimeOptions options;
    options.gamePath = dir.str() + "/game";
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    options.frames = 60;
    options.dumpVarsPath = dir.str() + "/vars.json";
    ASSERT_EQ(test::runInProcess(options), 0);
    const std::string vars = test::dumpedVariables(options.dumpVarsPath);
    // Looks for `"name":"` in the dumped JSON and returns the text up to the next quote. A missing
    // key gives "absent", so only string-valued entries are read, e.g. `"size":"5"` gives 5.
    const auto value = [&vars](const std::string& name) {
        const std::string key = "\"" + name + "\":\"";
        const std::size_t at = vars.find(key);
        if (at == std::string::npos) return std::string("absent");
        return vars.substr(at + key.size(), vars.find('"', at + key.size()) - at - key.size());
    };
    EXPECT_EQ(value("size"), "5");
    EXPECT_EQ(value("pages"), "5");
    // Page 0's offset equals the top margin set above, 10.
    EXPECT_EQ(value("offset"), "10");
    EXPECT_GT(std::stoi(value("scroll")), 0) << "five pages of 60 pixels are more than the view";
    EXPECT_GE(std::stoi(value("min")), 1) << "scrolled down: the oldest page is above the view";
    EXPECT_EQ(value("max"), "4") << "the newest page in view";
    // Setting the node's top to 0 scrolls back to the start, so the oldest page, 0, comes into
    // view.
    EXPECT_EQ(value("min2"), "0") << "top 0 shows the oldest page";
    EXPECT_LT(std::stoi(value("max2")), 4);
    EXPECT_EQ(value("none"), "absent") << "a page that does not exist sets nothing";
    // The tags of page 4, the newest, read as entries named tags.0 and onwards. The first holds
    // the kind, the data tag and the page's text お.
    EXPECT_EQ(value("tags.0"), "print,data,お");
    // After bind=0 the layer is out of the display tree and reports -1 for the lowest shown page.
    EXPECT_EQ(value("min3"), "-1") << "unbound, nothing shows";
}

}  // namespace
}  // namespace selvane
