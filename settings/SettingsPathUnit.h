#pragma once
// Where Config.ini lives when no file is named: beside the executable where that is the user's
// own place (a build tree, a copy unpacked in the user's own folder), otherwise in the user's
// configuration folder, $XDG_CONFIG_HOME/velmora/, as for a copy installed under /usr. A
// Config.ini beside the executable that is not the user's (a lab's prepared settings) is still
// read while the user's own file does not exist yet.

#include <string>

struct TSettingsLocation {
    std::string FileName;
    // The folder to create, mode 0700, before the first write; empty when nothing is created.
    std::string FolderToCreate;
    // Read instead of FileName while FileName does not exist; never written. Empty for none.
    std::string PreparedFileName;
};

namespace SettingsPath {

// The directory of the running executable with its trailing separator; empty (the current
// directory) when it cannot be read.
std::string ExecutableDirectory();

// Whether the user may keep Config.ini in Directory (trailing separator, empty for the current
// directory): the folder takes new files, or the Config.ini already in it can be written.
bool CanWriteSettingsIn(const std::string& Directory);

// Whether Directory (trailing separator) lies under /usr, where the package manager installs:
// even root keeps no settings there, since no package owns them.
bool IsUnderUsr(const std::string& Directory);

// Whether Config.ini stays in Directory (trailing separator, empty for the current directory):
// not under /usr, the effective user owns the folder or the Config.ini in it, and may write it
// (CanWriteSettingsIn).
bool KeepsSettingsIn(const std::string& Directory);

// Home's configuration folder for Velmora, with its trailing separator: XdgConfigHome +
// "/velmora/" when that is an absolute path; an unset (nullptr), empty or relative value means
// Home + "/.config", as the XDG base directory rules say.
std::string UserSettingsDirectory(const char* XdgConfigHome, const std::string& Home);

// $HOME when it is an absolute path, else the home folder of the user in the password database.
std::string HomeDirectory();

// Config.ini in ExecutableDirectory when it keeps the settings (KeepsSettingsIn), else in the
// user's configuration folder from $XDG_CONFIG_HOME and $HOME, with the Config.ini beside the
// executable as the prepared file. Reads no file, creates nothing.
TSettingsLocation DefaultLocation(const std::string& ExecutableDirectory);

// The folder that FileName lies in: "." for a bare name, "/" for a file in the root folder.
std::string FolderOf(const std::string& FileName);

// Whether the settings can be saved to FileName as far as the file system shows before the
// first write: 0 for a file that exists and may be written (also in a folder that takes no new
// files), or for a folder that exists and takes new files; otherwise the errno that says why:
// ENOENT or ENOTDIR when the folder does not exist, EISDIR when FileName is a folder, EACCES,
// EROFS or another when the folder cannot be written.
int SettingsFileError(const std::string& FileName);

// Creates Folder and any missing parent, each with mode 0700 (less the umask). True when the
// folder exists afterwards.
bool CreateFolder(const std::string& Folder);

} // namespace SettingsPath
