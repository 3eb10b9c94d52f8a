// scratch(NAME): the path of a scratch file NAME in a folder of nxrun's own
// in the temporary directory, so that a script's files never land in the
// folder it is run from (the examples write theirs there). The folder is made
// on the first call and removed, with the files named through scratch(), when
// nxrun ends.
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "nxhost.h"
#include "script.h"

namespace nxrun {
namespace {

struct Scratch {
    std::string folder;  // empty: not made yet (or it could not be made)
    std::vector<std::string> files;
};

Scratch& State() {
    static Scratch scratch;
    return scratch;
}

#if defined(_WIN32)
std::wstring Wide(const std::string& utf8) {
    std::u16string text = nxhost::FromUtf8(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string MakeFolder() {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return "";
    std::string base = nxhost::ToUtf8(std::u16string(temp, temp + length));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string folder = base + "nxrun-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        if (CreateDirectoryW(Wide(folder).c_str(), nullptr)) return folder;
    }
    return "";
}

void RemoveAll() {
    Scratch& scratch = State();
    for (const std::string& file : scratch.files) DeleteFileW(Wide(file).c_str());
    RemoveDirectoryW(Wide(scratch.folder).c_str());
}
const char kSeparator = '\\';
#else
std::string MakeFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp != nullptr && *temp != 0 ? temp : "/tmp") + "/nxrun-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : "";
}

void RemoveAll() {
    Scratch& scratch = State();
    for (const std::string& file : scratch.files) unlink(file.c_str());
    rmdir(scratch.folder.c_str());  // fails, and stays, when the script put other files there
}
const char kSeparator = '/';
#endif

}  // namespace

bool ScratchPath(const std::string& name, std::string* path, std::string* problem) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") {
        *problem = "scratch() needs a plain file name (no folder), given \"" + name + "\"";
        return false;
    }
    Scratch& scratch = State();
    if (scratch.folder.empty()) {
        scratch.folder = MakeFolder();
        if (scratch.folder.empty()) {
            *problem = "scratch() could not make a folder in the temporary directory";
            return false;
        }
        std::atexit(RemoveAll);  // after main, when the module has closed the script's files
    }
    *path = scratch.folder + kSeparator + name;
    bool known = false;
    for (const std::string& file : scratch.files) known = known || file == *path;
    if (!known) scratch.files.push_back(*path);
    return true;
}

}  // namespace nxrun
