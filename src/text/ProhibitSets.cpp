/*
 * Builds the two default character sets a text layer starts with, those named head-prohibited and
 * foot-prohibited, each as a list of whole characters in the game's encoding.
 */
#include <string_view>

#include "files/CharacterSet.h"
#include "text/CTextLayer.h"

namespace selvane {

namespace {

// ASCII entries are copied unchanged; only the full-width entries go through utf8ToEngine to reach
// the game's encoding.
std::vector<std::string> inEncoding(std::initializer_list<std::string_view> ascii,
                                    std::initializer_list<std::string_view> japanese, TextEncoding encoding) {
    std::vector<std::string> set(ascii.begin(), ascii.end());
    for (std::string_view c : japanese) set.push_back(utf8ToEngine(c, encoding));
    return set;
}

}  // namespace

std::vector<std::string> defaultHeadProhibited(TextEncoding encoding) {
    return inEncoding({"!", "?", "%", ")", "]", "}", ",", ".", ":", ";"},
                      {"、", "。", "，", "．", "・", "：", "；", "！", "？", "」", "』", "）", "｝", "〕", "］", "】"},
                      encoding);
}

std::vector<std::string> defaultFootProhibited(TextEncoding encoding) {
    return inEncoding({"(", "[", "{"}, {"「", "『", "（", "｛", "〔", "［", "【"}, encoding);
}

}  // namespace selvane
