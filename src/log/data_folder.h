#pragma once

// Where the program keeps its data folder "Ornek" (the day folders of the log,
// the exported language pack).
//
// A portable copy keeps it next to the executable. An installed program cannot
// write there (/usr/bin), so it falls back to the user's data folder,
// $XDG_DATA_HOME/fiscora/Ornek, by default ~/.local/share/fiscora/Ornek.

#include <functional>
#include <string>
#include <vector>

namespace fiscora {

// What the choice depends on.
struct TDataFolderPlaces {
  std::string ExecutableDir;  // the folder that holds the executable
  std::string XdgDataHome;    // $XDG_DATA_HOME; empty when unset
  std::string Home;           // the user's home folder; empty when unknown
};

// One place that could not be used, and why.
struct TDataFolderFailure {
  std::string Folder;
  std::string Reason;
};

struct TDataFolderChoice {
  // The folder to use. When no place could be made, the one next to the
  // executable: paths are still given, and entries aimed at them are lost.
  std::string Path;
  bool Usable = false;
  // Each place tried before the chosen one (every place when none was usable).
  std::vector<TDataFolderFailure> Failures;
};

// Makes `folder` with its parents and checks that files can be created in it.
// Returns an empty text when it can be used, otherwise the reason.
using TFolderMaker = std::function<std::string(const std::string& folder)>;

// The places for the data folder, in the order they are tried: "Ornek" next to
// the executable, then "fiscora/Ornek" in $XDG_DATA_HOME, or in
// ~/.local/share when $XDG_DATA_HOME is unset or not absolute. Without a
// usable home there is no second place.
std::vector<std::string> DataFolderCandidates(const TDataFolderPlaces& places);

// The first place that `make_folder` makes usable.
TDataFolderChoice ChooseDataFolder(const TDataFolderPlaces& places,
                                   const TFolderMaker& make_folder);

// The real maker: creates the folder and checks that it is a writable folder.
std::string MakeWritableFolder(const std::string& folder);

// The places of this process: the executable's folder (the working folder when
// it cannot be told), $XDG_DATA_HOME, and $HOME or, without it, the home
// folder of the user's account.
TDataFolderPlaces CurrentDataFolderPlaces();

}  // namespace fiscora
