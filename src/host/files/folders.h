// The user's folders for the program's own files, found by one rule, the XDG base directories':
// $XDG_CONFIG_HOME/gambolix (settings, the help's mark) and $XDG_STATE_HOME/gambolix (the
// journals) when the variable holds an absolute path; else ~/.config/gambolix and
// ~/.local/state/gambolix, the home taken from $HOME when that is an absolute path, else from the
// password database. A relative path in any of them is ignored, as the XDG rules say.
#pragma once

#include <string>

namespace gx {

enum class UserFolder { Config, State };

// The folder, or "" when there is no home to be found.
std::string userFolder(UserFolder which);

// The home folder by the same rule ($HOME when absolute, else the password database's), or "".
std::string homeFolder();

// The same rule over given values (null when unset), for tests: the XDG variable's, $HOME's and
// the password database's home.
std::string userFolder(UserFolder which, const char* xdgValue, const char* home,
                       const char* accountHome);

}  // namespace gx
