/*
 * Decides where the settings file lives and tells whether it can be written there. DefaultLocation
 * prefers the program's own folder when the user owns it and may write in it, and otherwise builds
 * a path in the user's configuration folder. Directories pass between these functions with their
 * trailing slash, or empty for the current folder, so a file name can be appended directly.
 * Choosing a location creates nothing; CreateFolder is a separate step.
 */
#include "SettingsPathUnit.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsPath {

namespace {

const std::string ConfigFileName = "Config.ini";

// The effective ids decide whether the later write succeeds, so they decide here too.
bool MayWrite(const std::string& Path, int Mode) {
    return ::faccessat(AT_FDCWD, Path.c_str(), Mode, AT_EACCESS) == 0;
}

// The effective user, as for MayWrite; false when Path does not exist.
bool IsOwnedByUser(const std::string& Path) {
    struct stat Info;
    return ::stat(Path.c_str(), &Info) == 0 && Info.st_uid == ::geteuid();
}

bool IsAbsolute(const char* Path) {
    return Path != nullptr && Path[0] == '/';
}

// Stops at one character so that the root folder stays "/".
std::string WithoutTrailingSlashes(std::string Path) {
    while (Path.size() > 1 && Path.back() == '/')
        Path.pop_back();
    return Path;
}

// Folder + "/" + Name with one separator between them, the root folder included.
std::string Child(const std::string& Folder, const std::string& Name) {
    const std::string Parent = WithoutTrailingSlashes(Folder);
    return (Parent == "/" ? "" : Parent) + "/" + Name;
}

} // namespace

// /proc/self/exe is what QCoreApplication::applicationDirPath() reads on Linux too, and it needs
// no application object, so the store works the same in tools and tests.
std::string ExecutableDirectory() {
    char Path[PATH_MAX];
    ssize_t Length = ::readlink("/proc/self/exe", Path, sizeof(Path) - 1);
    if (Length <= 0)
        return "";
    // readlink adds no terminating zero, so the string is built from the returned length.
    std::string Exe(Path, static_cast<size_t>(Length));
    size_t Slash = Exe.rfind('/');
    return Slash == std::string::npos ? "" : Exe.substr(0, Slash + 1);
}

// Either right is enough: a folder that takes new files, or an existing settings file that can be
// rewritten in place.
bool CanWriteSettingsIn(const std::string& Directory) {
    const std::string Folder = Directory.empty() ? "." : Directory;
    return MayWrite(Folder, W_OK | X_OK) || MayWrite(Directory + ConfigFileName, W_OK);
}

bool IsUnderUsr(const std::string& Directory) {
    return Directory.starts_with("/usr/");
}

bool KeepsSettingsIn(const std::string& Directory) {
    // Comes before the ownership test, which root would pass for system folders.
    if (IsUnderUsr(Directory))
        return false;
    const std::string Folder = Directory.empty() ? "." : Directory;
    // Write access alone is not enough: root may write in another user's folder but does not own
    // it, and so gets its own settings folder.
    const bool Owned = IsOwnedByUser(Folder) || IsOwnedByUser(Directory + ConfigFileName);
    return Owned && CanWriteSettingsIn(Directory);
}

// A null, empty or relative XdgConfigHome is ignored. With null and "/home/u" the result is
// "/home/u/.config/velmora/".
std::string UserSettingsDirectory(const char* XdgConfigHome, const std::string& Home) {
    const std::string Base = IsAbsolute(XdgConfigHome) ? XdgConfigHome : Child(Home, ".config");
    return Child(Base, "velmora") + "/";
}

std::string HomeDirectory() {
    const char* Home = std::getenv("HOME");
    if (IsAbsolute(Home))
        return Home;
    // getpwuid_r with a buffer of its own: nothing else in the program uses the static one.
    long Suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit to suggest, hence the fixed size.
    std::string Buffer(Suggested > 0 ? static_cast<size_t>(Suggested) : 16384, '\0');
    passwd Entry{};
    passwd* Found = nullptr;
    // A user without an entry gives 0 with Found null, so both are tested. pw_dir points into
    // Buffer and is copied into the returned string before Buffer goes.
    if (::getpwuid_r(::geteuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 &&
        Found != nullptr && IsAbsolute(Found->pw_dir))
        return Found->pw_dir;
    return "/";
}

TSettingsLocation DefaultLocation(const std::string& ExecutableDirectory) {
    const std::string Beside = ExecutableDirectory + ConfigFileName;
    if (KeepsSettingsIn(ExecutableDirectory))
        return {Beside, "", ""};
    const std::string Folder =
        UserSettingsDirectory(std::getenv("XDG_CONFIG_HOME"), HomeDirectory());
    // Here the folder and the path beside the program are filled in too; both are empty when the
    // program's folder is used.
    return {Folder + ConfigFileName, WithoutTrailingSlashes(Folder), Beside};
}

// "Config.ini" gives ".", "/Config.ini" gives "/", and "/a//b" gives "/a".
std::string FolderOf(const std::string& FileName) {
    const size_t Slash = FileName.find_last_of('/');
    if (Slash == std::string::npos)
        return ".";
    return Slash == 0 ? "/" : WithoutTrailingSlashes(FileName.substr(0, Slash));
}

int SettingsFileError(const std::string& FileName) {
    struct stat Info;
    if (::stat(FileName.c_str(), &Info) == 0) {
        if (S_ISDIR(Info.st_mode))
            return EISDIR;
        if (MayWrite(FileName, W_OK))
            return 0;
    }
    const std::string Folder = FolderOf(FileName);
    if (::stat(Folder.c_str(), &Info) != 0)
        return errno;
    if (!S_ISDIR(Info.st_mode))
        return ENOTDIR;
    // On refusal errno still holds the reason from the access check just made.
    return MayWrite(Folder, W_OK | X_OK) ? 0 : errno;
}

bool CreateFolder(const std::string& Folder) {
    struct stat Info;
    if (::stat(Folder.c_str(), &Info) == 0)
        return S_ISDIR(Info.st_mode);
    size_t Slash = Folder.find_last_of('/');
    // Parents are made first. The recursion ends at a folder that exists, at a relative name
    // without a slash, or just below the root.
    if (Slash != std::string::npos && Slash > 0 && !CreateFolder(Folder.substr(0, Slash)))
        return false;
    // EEXIST means something created the name after the stat above, which is accepted.
    return ::mkdir(Folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace SettingsPath
