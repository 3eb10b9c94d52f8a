// Fixture of the file-access tests: real files in the temporary folder,
// opened through io::fopen, and their bytes read and written directly.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "file/file_object.h"
#include "module_fixture.h"

namespace nxtest {

class FileAccessTest : public ModuleTest {
protected:
    // The file's bytes, or an empty string when it does not exist. Paths are
    // UTF-8 (u8path gives Windows the wide name).
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A new io::file opened on `path` with `mode` in the integer flavour; the
    // test fails when the open does.
    int64_t OpenFile(const std::string& path, const Text& mode) {
        int64_t file = static_cast<int64_t>(NewFile());
        EXPECT_EQ(file, Call(u"io::fopen", {file, Str(nxhost::FromUtf8(path)), Str(mode)})) << path;
        return file;
    }
    // A new file holding `bytes`, opened with `mode`.
    int64_t OpenWith(const std::string& name, const std::string& bytes, const Text& mode) {
        std::string path = TempPath(name);
        WriteBytes(path, bytes);
        return OpenFile(path, mode);
    }
    static int64_t Close(int64_t file) { return Call(u"io::fclose", {file}); }

    // The payload of an io::file object, to look at its stream.
    static nxio::FileObject* Payload(int64_t file) {
        return static_cast<nxio::FileObject*>(nxhost::data::Payload(static_cast<uint64_t>(file)));
    }
    static bool IsOpen(int64_t file) { return Payload(file) != nullptr && Payload(file)->stream != nullptr; }
};

}  // namespace nxtest
