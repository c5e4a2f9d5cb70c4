#pragma once
// The folder the application keeps its files in between runs (the persistent data folder) when no data
// folder is given. On a phone it is the app's own files folder (Context.getFilesDir(), handed over by the
// activity); here it follows the XDG base directories.

#include <string>

namespace platform {

// $XDG_DATA_HOME/vellandor-client, else $HOME/.local/share/vellandor-client, else "client-data".
std::string DefaultDataFolder();

}  // namespace platform
