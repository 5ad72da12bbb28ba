// The command families the player is made of. Each family keeps its handlers, its state and its
// rows in its own file; a new family adds its rows here and takes its names out of the list of
// commands not built yet (unbuilt.cpp).
#include <array>

#include "player/command_table.h"

namespace player {

CommandRows FlowCommands();
CommandRows VariableCommands();
CommandRows ArithmeticCommands();
CommandRows StringCommands();
CommandRows DebugCommands();
CommandRows ScreenCommands();
CommandRows PaletteCommands();
CommandRows BitmapCommands();
CommandRows BitmapScreenCommands();
CommandRows ScreenDrawingCommands();
CommandRows TextCommands();
CommandRows AnimationCommands();
CommandRows FileCommands();
CommandRows FileManagementCommands();
CommandRows DirectoryCommands();
CommandRows SystemCommands();
CommandRows TimingCommands();
CommandRows PrintCommands();
CommandRows MciCommands();
CommandRows InputCommands();
CommandRows DialogBoxCommands();
CommandRows UnbuiltCommands();

std::span<const CommandRows> CommandFamilies() {
  static const std::array families = {
      FlowCommands(), VariableCommands(), ArithmeticCommands(),
      StringCommands(), DebugCommands(), ScreenCommands(), PaletteCommands(),
      BitmapCommands(), BitmapScreenCommands(), ScreenDrawingCommands(),
      TextCommands(),
      AnimationCommands(),
      FileCommands(), FileManagementCommands(), DirectoryCommands(), SystemCommands(),
      TimingCommands(), PrintCommands(),
      MciCommands(),
      InputCommands(), DialogBoxCommands(),
      UnbuiltCommands(),
  };
  return families;
}

}  // namespace player
