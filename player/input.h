#pragma once
// Waiting for the user: the one input wait that turns the next key, click or time-out into a
// name, and the line reader with echo on the screen.
//
// Both take what the window queued (key codes, counted button releases) through the screen.
// Scripted input ends timed waits at its DELAY items. A wait that could only end by input that
// can never come (headless, the key list used up) stops the script with an error instead of
// hanging; a window that went away for good ends every running script.

#include <cstdint>
#include <string>
#include <string_view>

#include "player/machine.h"

namespace player {

constexpr int32_t kNoTimeout = -1;
// Lines read from the keyboard hold at most this many characters.
constexpr int kMaxLineLength = 255;

inline constexpr std::string_view kNoInputLeftMessage =
    "  No input left to wait for (the scripted keys are used up) in command:\r\n    ";

// The name of a queued key code: "ENTER", "F3", "CONTROL F3", or the character itself.
std::string KeyName(uint8_t code);

// The next key's name, else a click's (the area's name, "LEFT MOUSE" or "RIGHT MOUSE"), else
// "DELAY" once `timeoutMs` milliseconds have passed (kNoTimeout: never). While waiting, the
// drawn pointer follows the mouse with the image of the area under it.
std::string WaitForInput(Machine& m, int32_t timeoutMs);

// Reads a line of at most `maxLength` characters (32-127) with echo through TextOut: Backspace
// takes the last one back, Enter ends a line that is not empty, Escape (or Enter on an empty
// line) gives `defaultText` instead.
std::string ReadLine(Machine& m, std::string_view defaultText, int maxLength);

}  // namespace player
