/*
 * Maps SDL key and mouse-button numbers to the engine's Windows-style virtual-key codes. Key
 * lookups by scancode go through a table indexed by scancode. The table is built once, on the
 * first call that gets past the letter and digit checks. It is filled from the fixed entries in
 * kScancodes and then from loops over the function-key, letter and digit ranges.
 */
#include "platform/sdl/SdlKeyMap.h"

#include <SDL.h>

#include <array>

namespace selvane {

namespace {

// One fixed mapping: code is the generic virtual-key code, and sideCode is the left- or right-hand
// code for Shift, Ctrl and Alt, 0 for every other key.
struct ScancodeEntry {
    SDL_Scancode scancode;
    int code;
    int sideCode;
};

// Keys whose codes follow no range. Several scancodes share one code, such as both Enter keys
// giving 13, and the non-US backslash and the ro key both giving 226.
constexpr ScancodeEntry kScancodes[] = {
    {SDL_SCANCODE_BACKSPACE, 8, 0},     {SDL_SCANCODE_TAB, 9, 0},
    {SDL_SCANCODE_RETURN, 13, 0},       {SDL_SCANCODE_KP_ENTER, 13, 0},
    {SDL_SCANCODE_PAUSE, 19, 0},        {SDL_SCANCODE_CAPSLOCK, 20, 0},
    {SDL_SCANCODE_ESCAPE, 27, 0},       {SDL_SCANCODE_SPACE, 32, 0},
    {SDL_SCANCODE_PAGEUP, 33, 0},       {SDL_SCANCODE_PAGEDOWN, 34, 0},
    {SDL_SCANCODE_END, 35, 0},          {SDL_SCANCODE_HOME, 36, 0},
    {SDL_SCANCODE_LEFT, 37, 0},         {SDL_SCANCODE_UP, 38, 0},
    {SDL_SCANCODE_RIGHT, 39, 0},        {SDL_SCANCODE_DOWN, 40, 0},
    {SDL_SCANCODE_PRINTSCREEN, 44, 0},  {SDL_SCANCODE_INSERT, 45, 0},
    {SDL_SCANCODE_DELETE, 46, 0},       {SDL_SCANCODE_LGUI, 91, 0},
    {SDL_SCANCODE_RGUI, 92, 0},         {SDL_SCANCODE_APPLICATION, 93, 0},
    {SDL_SCANCODE_KP_0, 96, 0},         {SDL_SCANCODE_KP_1, 97, 0},
    {SDL_SCANCODE_KP_2, 98, 0},         {SDL_SCANCODE_KP_3, 99, 0},
    {SDL_SCANCODE_KP_4, 100, 0},        {SDL_SCANCODE_KP_5, 101, 0},
    {SDL_SCANCODE_KP_6, 102, 0},        {SDL_SCANCODE_KP_7, 103, 0},
    {SDL_SCANCODE_KP_8, 104, 0},        {SDL_SCANCODE_KP_9, 105, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 106, 0}, {SDL_SCANCODE_KP_PLUS, 107, 0},
    {SDL_SCANCODE_KP_MINUS, 109, 0},    {SDL_SCANCODE_KP_PERIOD, 110, 0},
    {SDL_SCANCODE_KP_DIVIDE, 111, 0},   {SDL_SCANCODE_NUMLOCKCLEAR, 144, 0},
    {SDL_SCANCODE_SCROLLLOCK, 145, 0},  {SDL_SCANCODE_LSHIFT, 16, 160},
    {SDL_SCANCODE_RSHIFT, 16, 161},     {SDL_SCANCODE_LCTRL, 17, 162},
    {SDL_SCANCODE_RCTRL, 17, 163},      {SDL_SCANCODE_LALT, 18, 164},
    {SDL_SCANCODE_RALT, 18, 165},       {SDL_SCANCODE_SEMICOLON, 186, 0},
    {SDL_SCANCODE_EQUALS, 187, 0},      {SDL_SCANCODE_COMMA, 188, 0},
    {SDL_SCANCODE_MINUS, 189, 0},       {SDL_SCANCODE_PERIOD, 190, 0},
    {SDL_SCANCODE_SLASH, 191, 0},       {SDL_SCANCODE_GRAVE, 192, 0},
    {SDL_SCANCODE_LEFTBRACKET, 219, 0}, {SDL_SCANCODE_BACKSLASH, 220, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 221, 0}, {SDL_SCANCODE_APOSTROPHE, 222, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, 226, 0},
    // Japanese keyboards: the ro key and the yen key.
    {SDL_SCANCODE_INTERNATIONAL1, 226, 0}, {SDL_SCANCODE_INTERNATIONAL3, 220, 0},
};

// Scancodes not written here keep the value-initialised {0, 0}, which means no code. The loops run
// after the kScancodes entries, so they would override any entry that overlapped them.
std::array<VirtualKey, SDL_NUM_SCANCODES> buildTable() {
    std::array<VirtualKey, SDL_NUM_SCANCODES> table{};
    for (const auto& entry : kScancodes) table[entry.scancode] = {entry.code, entry.sideCode};
    // SDL numbers F1 to F12 and F13 to F24 as two separate runs, so each index picks its run. For
    // example, i = 11 lands on F12 with code 123, and i = 12 lands on F13 with code 112 + 12 =
    // 124.
    for (int i = 0; i < 24; ++i) table[i < 12 ? SDL_SCANCODE_F1 + i : SDL_SCANCODE_F13 + i - 12] = {112 + i, 0};
    for (int i = 0; i < 26; ++i) table[SDL_SCANCODE_A + i] = {'A' + i, 0};
    for (int i = 0; i < 9; ++i) table[SDL_SCANCODE_1 + i] = {'1' + i, 0};
    // SDL orders the top-row digits 1 to 9 and then 0, so 0 is set apart from the loop.
    table[SDL_SCANCODE_0] = {'0', 0};
    return table;
}

}  // namespace

// Letter and digit keycodes return before the table is touched. The table is a function-local
// static, built once on first use. A scancode outside the table's range gives {0, 0}.
VirtualKey virtualKeyFromSdl(int keycode, int scancode) {
    // For example, SDLK_q gives 'A' + 16 = 81, the code of Q, whichever physical key produced it.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return {'A' + (keycode - SDLK_a), 0};
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return {'0' + (keycode - SDLK_0), 0};
    static const auto table = buildTable();
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
    return table[scancode];
}

// Left, right, middle, X1 and X2 map to 1, 2, 4, 5 and 6; code 3 is never produced here.
int virtualKeyFromSdlButton(int button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    case SDL_BUTTON_X1: return 5;
    case SDL_BUTTON_X2: return 6;
    default: return 0;
    }
}

}  // namespace selvane
