#pragma once
// The mox subcommands. Each takes the arguments after its name and returns the exit status.

#include <string_view>
#include <vector>

namespace mox {

using Arguments = std::vector<std::string_view>;

int InfoCommand(const Arguments& args);
int FramesCommand(const Arguments& args);
int AudioCommand(const Arguments& args);
int EncodeCommand(const Arguments& args);
int ConvertCommand(const Arguments& args);
int PlayCommand(const Arguments& args);

}  // namespace mox
