// Faults while writing: a device that takes no byte, a small file system that
// fills up, and a file truncated or replaced under a stream that is writing.
// Each row is what a script does and what it sees; the rules are that no call
// counts what it knows was not written, every loss is reported by the result
// of some call, and no call writes outside its target.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "file_access_fixture.h"
#include "test_platform.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace nxtest {
namespace {

// The device that refuses every write with "no space left". Under Wine the
// Unix root is drive Z:; a Windows without it skips those tests.
#ifdef _WIN32
constexpr char kFullDevice[] = "Z:\\dev\\full";
#else
constexpr char kFullDevice[] = "/dev/full";
#endif

enum class Op { kFwrite, kFprintf, kFflush, kRewind, kFclose, kDestroy };

// One script call: io::fwrite of `size` bytes (a Uint8_s array of 'x'),
// io::fprintf of a format of `size` characters 'y' alone, or one of the
// others; `result` is what the call returns and `code` the run-time error it
// reports (0 for none). Destroying the object returns nothing: that step
// checks that the object and its descriptor are gone.
struct Step {
    Op op;
    int32_t size;
    int64_t result;
    int32_t code;
};

struct Row {
    const char* what;
    std::vector<Step> steps;
};

// Where no byte fits, whatever the stream's buffer size (at least 1024 bytes
// here, and less than 70000): a write that fits the buffer is counted (the
// call cannot know), one that forces a flush counts 0 or fails, and from the
// first loss io::fflush and io::fclose say -1.
const std::vector<Row> kNoRoomRows = {
    {"a buffered write, then the close", {{Op::kFwrite, 1024, 1024, 0}, {Op::kFclose, 0, -1, 0}}},
    {"a buffered write, then io::rewind",
     {{Op::kFwrite, 1024, 1024, 0}, {Op::kRewind, 0, -1, 0}, {Op::kFflush, 0, -1, 0}, {Op::kFclose, 0, -1, 0}}},
    {"a buffered write, then io::fflush",
     {{Op::kFwrite, 1024, 1024, 0}, {Op::kFflush, 0, -1, 0}, {Op::kFclose, 0, -1, 0}}},
    {"a write larger than the buffer", {{Op::kFwrite, 70000, 0, 0}, {Op::kFclose, 0, -1, 0}}},
    {"a buffered write dropped by the flush of the next",
     {{Op::kFwrite, 1024, 1024, 0}, {Op::kFwrite, 70000, 0, 0}, {Op::kFclose, 0, -1, 0}}},
    {"writes after a loss count 0, and a failed io::rewind keeps the indicator set",
     {{Op::kFwrite, 70000, 0, 0},
      {Op::kFwrite, 10, 0, 0},
      {Op::kRewind, 0, -1, 0},
      {Op::kFwrite, 10, 0, 0},
      {Op::kFclose, 0, -1, 0}}},
    {"a buffered io::fprintf, then the close", {{Op::kFprintf, 100, 100, 0}, {Op::kFclose, 0, -1, 0}}},
    {"an io::fprintf larger than the buffer",
     {{Op::kFprintf, 70000, -1, 9}, {Op::kFflush, 0, -1, 0}, {Op::kFclose, 0, -1, 0}}},
    {"a buffered io::fprintf dropped by an io::fwrite",
     {{Op::kFprintf, 100, 100, 0}, {Op::kFwrite, 70000, 0, 0}, {Op::kFflush, 0, -1, 0}, {Op::kFclose, 0, -1, 0}}},
    // Destroying an open object reports nothing: the io::fflush before it is
    // what tells the script.
    {"io::fflush, then the object destroyed open",
     {{Op::kFwrite, 1024, 1024, 0}, {Op::kFflush, 0, -1, 0}, {Op::kDestroy, 0, 0, 0}}},
};

class WriteFaultTest : public FileAccessTest {
protected:
    void TearDown() override {
#ifndef _WIN32
        if (!mountDir_.empty()) {
            nxhost::data::DestroyAll();  // no stream stays open on the file system
            ::umount2(mountDir_.c_str(), MNT_DETACH);
            ::rmdir(mountDir_.c_str());
        }
#endif
        FileAccessTest::TearDown();
    }

    // A tmpfs of 64 KiB on a new folder under the temporary folder, with a
    // neighbour file that no row may touch. False (and nothing mounted) when
    // the test is not allowed to mount, or on Windows.
    bool MountSmallFileSystem() {
#ifdef _WIN32
        return false;
#else
        std::string pattern = ::testing::TempDir() + "nxio_tmpfs_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        if (::mount("nxio_test", pattern.c_str(), "tmpfs", 0, "size=64k") != 0) {
            ::rmdir(pattern.c_str());
            return false;
        }
        mountDir_ = pattern;
        WriteBytes(Neighbour(), kNeighbourBytes);
        return ReadBytes(Neighbour()) == kNeighbourBytes;
#endif
    }

#ifndef _WIN32
    // Fills the file system, then gives `room` bytes back.
    bool FillLeaving(int64_t room) {
        const std::string filler = mountDir_ + "/filler";
        int descriptor = ::open(filler.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        if (descriptor == -1) return false;
        char block[4096];
        std::memset(block, 'f', sizeof block);
        off_t size = 0;
        for (;;) {
            ssize_t written = ::write(descriptor, block, sizeof block);
            if (written <= 0) break;
            size += written;
        }
        bool ok = size >= room && ::ftruncate(descriptor, size - room) == 0;
        return ::close(descriptor) == 0 && ok;
    }
#endif

    std::string Neighbour() const { return mountDir_ + "/neighbour"; }
    std::string MountedPath(const std::string& name) const { return mountDir_ + "/" + name; }

    // Runs the row on a new io::file opened with "w" on `path`; the file is
    // closed or destroyed by the row's last step.
    void RunRow(const Row& row, const std::string& path) {
        SCOPED_TRACE(row.what);
        const int descriptors = OpenDescriptorCount();
        int64_t file = OpenFile(path, u"w");
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const Step& step = row.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            nxhost::ClearError();
            int64_t result = 0;
            switch (step.op) {
                case Op::kFwrite: {
                    uint64_t bytes = nxhost::data::NewArray(TypeId(u"Uint8_s"), step.size);
                    std::memset(nxhost::data::Array(bytes)->data, 'x', static_cast<size_t>(step.size));
                    result = Call(u"io::fwrite", {file, static_cast<int64_t>(bytes)});
                    nxhost::data::Destroy(bytes);
                    break;
                }
                case Op::kFprintf:
                    result = Call(u"io::fprintf", {file, Str(Text(static_cast<size_t>(step.size), u'y'))});
                    break;
                case Op::kFflush: result = Call(u"io::fflush", {file}); break;
                case Op::kRewind: result = Call(u"io::rewind", {file}); break;
                case Op::kFclose: result = Call(u"io::fclose", {file}); break;
                case Op::kDestroy:
                    nxhost::data::Destroy(static_cast<uint64_t>(file));
                    EXPECT_FALSE(nxhost::data::Exists(static_cast<uint64_t>(file)));
                    break;
            }
            if (step.op != Op::kDestroy) {
                EXPECT_EQ(step.result, result);
            }
            auto error = nxhost::Error();
            EXPECT_EQ(step.code, error.has_value() ? error->code : 0);
        }
        EXPECT_FALSE(nxhost::data::Exists(static_cast<uint64_t>(file)) && IsOpen(file)) << "the row leaves it open";
        EXPECT_EQ(descriptors, OpenDescriptorCount()) << "a stream was left open";
    }

    // What a target on the small file system may hold after a row: bytes the
    // script wrote, nothing else, and the neighbour as it was.
    void ExpectOnlyScriptBytes(const std::string& path) {
        const std::string held = ReadBytes(path);
        EXPECT_EQ(std::string::npos, held.find_first_not_of("xy")) << "bytes no call wrote";
        EXPECT_EQ(kNeighbourBytes, ReadBytes(Neighbour()));
    }

    static constexpr char kNeighbourBytes[] = "the neighbour's bytes";
    std::string mountDir_;
};

TEST_F(WriteFaultTest, FullDeviceReportsEveryLoss) {
    if (FILE* probe = std::fopen(kFullDevice, "wb")) {
        std::fclose(probe);
    } else {
        GTEST_SKIP() << kFullDevice << " cannot be opened here";
    }
    for (const Row& row : kNoRoomRows) RunRow(row, kFullDevice);
}

TEST_F(WriteFaultTest, FullFileSystemReportsEveryLossAndWritesOnlyTheTarget) {
    if (!MountSmallFileSystem()) GTEST_SKIP() << "no small file system: mounting a tmpfs needs root on Linux";
#ifndef _WIN32
    ASSERT_TRUE(FillLeaving(0));
    for (size_t i = 0; i < kNoRoomRows.size(); ++i) {
        const std::string path = MountedPath("target_" + std::to_string(i));
        RunRow(kNoRoomRows[i], path);
        ExpectOnlyScriptBytes(path);
    }
#endif
}

// With 8 KiB left a write of 70000 bytes cannot fit, whatever the buffer: part
// of it reaches the file, the call counts 0 and the close says -1. What did
// reach the file is the start of what the script wrote, in place.
TEST_F(WriteFaultTest, PartlyFullFileSystemKeepsThePrefixAndReportsTheRest) {
    if (!MountSmallFileSystem()) GTEST_SKIP() << "no small file system: mounting a tmpfs needs root on Linux";
#ifndef _WIN32
    constexpr int64_t kRoom = 8192;
    const std::vector<Row> rows = {
        {"io::fwrite", {{Op::kFwrite, 1000, 1000, 0}, {Op::kFwrite, 70000, 0, 0}, {Op::kFclose, 0, -1, 0}}},
        {"io::fprintf", {{Op::kFprintf, 70000, -1, 9}, {Op::kFclose, 0, -1, 0}}},
        {"io::rewind after the loss",
         {{Op::kFwrite, 70000, 0, 0}, {Op::kRewind, 0, 0, 0}, {Op::kFflush, 0, -1, 0}, {Op::kFclose, 0, -1, 0}}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(FillLeaving(kRoom));
        const std::string path = MountedPath("target_" + std::to_string(i));
        RunRow(rows[i], path);
        ExpectOnlyScriptBytes(path);
        std::error_code ignored;
        EXPECT_LE(std::filesystem::file_size(path, ignored), static_cast<uintmax_t>(kRoom));
        std::filesystem::remove(path, ignored);
    }
#endif
}

// Another program truncates the file under a stream that is writing: the
// writes that follow land at the stream's position (or at the new end in
// append mode), the calls succeed, and the file holds what the truncation
// left plus what the script wrote after it. The module reports what reached
// the file, not what someone did to it later.
TEST_F(WriteFaultTest, FileTruncatedUnderTheStream) {
    struct Case {
        Text mode;
        std::string expected;
    } cases[] = {
        {u"wb", std::string(4, '\0') + "tail"},
        {u"ab", "tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nxhost::ToUtf8(c.mode));
        const std::string path = TempPath("truncated_" + nxhost::ToUtf8(c.mode));
        int64_t file = OpenFile(path, c.mode);
        EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 4, 0x64616568}));  // "head"
        EXPECT_EQ(0, Call(u"io::fflush", {file}));
        std::filesystem::resize_file(std::filesystem::u8path(path), 0);
        EXPECT_EQ(2, Call(u"io::fwrite", {file, 0, 0, Str(u"\u6174\u6c69")}));  // two units, the bytes of "tail"
        EXPECT_EQ(0, Call(u"io::fclose", {file}));
        ExpectNoError();
        EXPECT_EQ(c.expected, ReadBytes(path));
    }
}

// A file moved over the path of an open file replaces it; the stream keeps
// writing to the file it opened, and the new one at the path is left alone.
TEST_F(WriteFaultTest, FileReplacedUnderTheStream) {
    const std::string path = TempPath("replaced");
    const std::string replacement = TempPath("replacement");
    int64_t file = OpenFile(path, u"wb");
    EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 4, 0x64616568}));
    EXPECT_EQ(0, Call(u"io::fflush", {file}));
    WriteBytes(replacement, "new file");
    std::error_code renamed;
    std::filesystem::rename(std::filesystem::u8path(replacement), std::filesystem::u8path(path), renamed);
    if (renamed) {
        EXPECT_EQ(0, Close(file));
        GTEST_SKIP() << "this system does not replace an open file: " << renamed.message();
    }
    EXPECT_EQ(1, Call(u"io::fwrite", {file, 0, 4, 0x6c696174}));
    EXPECT_EQ(0, Call(u"io::fflush", {file}));
    EXPECT_EQ(0, Call(u"io::fclose", {file}));
    ExpectNoError();
    EXPECT_EQ("new file", ReadBytes(path));
}

}  // namespace
}  // namespace nxtest
