#pragma once
// The one folder the program's commands keep and write their files in when no data folder is given.

#include <string>

namespace app {

// $XDG_DATA_HOME/vellandor-client, else $HOME/.local/share/vellandor-client, else "client-data".
std::string DefaultDataDir();

}  // namespace app
