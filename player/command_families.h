#pragma once
// Handlers of the command families, one per command. Each reads its parameters from the
// interpreter's parameter text and stores its results in variables.

#include <string_view>

namespace player {

class Interpreter;

// flow.cpp
// Numbers (in the script sense) compare as 32-bit values, other texts byte by byte, folding
// a-z unless the operator starts with "@".
bool CompareValues(std::string_view first, std::string_view op, std::string_view second);
void CmdCall(Interpreter& in);
void CmdCallAndGosub(Interpreter& in);
void CmdEnd(Interpreter& in);
void CmdExit(Interpreter& in);
void CmdGosub(Interpreter& in);
void CmdGoto(Interpreter& in);
void CmdIf(Interpreter& in);
void CmdIfSet(Interpreter& in);
void CmdInterpret(Interpreter& in);
void CmdReturn(Interpreter& in);

// vars.cpp
void CmdVarFree(Interpreter& in);
void CmdVarList(Interpreter& in);
void CmdVarPop(Interpreter& in);
void CmdVarPush(Interpreter& in);
void CmdVarSet(Interpreter& in);

// debug.cpp
void CmdDebugFile(Interpreter& in);
void CmdDebugText(Interpreter& in);

// compute.cpp
void CmdCompute(Interpreter& in);
void CmdComputeAbs(Interpreter& in);
void CmdComputeSqrt(Interpreter& in);
void CmdRandom(Interpreter& in);
void CmdRandomize(Interpreter& in);

// strings.cpp
void CmdStrAddBackslash(Interpreter& in);
void CmdStrFind(Interpreter& in);
void CmdStrFirst(Interpreter& in);
void CmdStrIsLabel(Interpreter& in);
void CmdStrIsNumeric(Interpreter& in);
void CmdStrLCase(Interpreter& in);
void CmdStrLength(Interpreter& in);
void CmdStrLPad(Interpreter& in);
void CmdStrLPadZero(Interpreter& in);
void CmdStrPiece(Interpreter& in);
void CmdStrRepeat(Interpreter& in);
void CmdStrRPad(Interpreter& in);
void CmdStrTrim(Interpreter& in);
void CmdStrUCase(Interpreter& in);

// Families not built yet (files, system, input, screen, bitmaps, text, animation): a fatal
// error that names the command.
void NotYetBuilt(Interpreter& in);

}  // namespace player
