// io::fscanf on streams that do not stay as measured: a file cut or grown
// under the stream, a file beyond 2 GiB, and (Linux) a device that never
// ends, a pipe and a file whose size reads as 0. Every string conversion
// stores within its target's room: pool targets are checked against guard
// characters around them, objects for their NUL inside the capacity (the
// ASan build catches any store past them).
#include <filesystem>
#include <string>
#include <thread>

#include "file_access_fixture.h"
#include "scan/walk.h"
#include "test_platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace nxtest {
namespace {

constexpr int32_t kInt = NX_FLAVOUR_INTEGER;

// Where the stream comes from, and what happens to its file before the
// conversion under test.
enum class Source {
    kTruncated,  // "x" + kWord + " tail", one character read, then the file cut to nothing
    kGrown,      // "x ab", one character read, then the rest of kWord and " tail" appended
    kLarge,      // 3 GiB, sparse, ending in " q"; the stream stands 2 bytes before the end
    kDevZero,    // /dev/zero: NUL characters without end
    kFifo,       // a pipe whose writer sends kWord + " tail"
    kProc,       // /proc/version: size 0, text "Linux version ..."
};

constexpr char kWord[] = "abcdefghijklmnopqrstuvwxyz0123";

// The special files exist only on Linux.
bool LinuxOnly(Source source) {
    return source == Source::kDevZero || source == Source::kFifo || source == Source::kProc;
}

#ifndef _WIN32
bool MakePipe(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }
#else
bool MakePipe(const std::string&) { return false; }
#endif

enum class Target { kObject, kPool };

struct FaultCase {
    Source source;
    const char16_t* format;
    Target target;
    int32_t room;          // the pool target's maximum M (objects start with capacity 2)
    bool narrow;           // "h": the text is stored one byte per character
    int32_t code;          // 0: the conversion is stored
    const char* stored;    // the text the target holds, or null when it stays untouched
};

class ScanFaultTest : public FileAccessTest {
protected:
    // Opens the source and brings it to the state the case needs. `writer`
    // is the pipe's writer, to be joined after the call.
    int64_t Prepare(Source source, std::thread* writer) {
        const std::string path = TempPath("fault" + std::to_string(count_++));
        switch (source) {
            case Source::kTruncated: {
                WriteBytes(path, std::string("x") + kWord + " tail");
                int64_t file = OpenFile(path, u"r");
                ReadOneCharacter(file);  // the whole file is in the stream's buffer now
                std::filesystem::resize_file(std::filesystem::u8path(path), 0);
                return file;
            }
            case Source::kGrown: {
                WriteBytes(path, "x ab");
                int64_t file = OpenFile(path, u"r");
                ReadOneCharacter(file);
                std::ofstream(std::filesystem::u8path(path), std::ios::binary | std::ios::app)
                    << (kWord + 2) << " tail";
                return file;
            }
            case Source::kLarge: {
                EXPECT_TRUE(MakeFileEndingWith(path, 3LL << 30, " q"));
                int64_t file = OpenFile(path, u"r");
                EXPECT_EQ(0, Call(u"io::fseek", {file, -2, 2}));
                return file;
            }
            case Source::kDevZero:
                return OpenFile("/dev/zero", u"rb");
            case Source::kFifo: {
                EXPECT_TRUE(MakePipe(path));
                *writer = std::thread([path] {
                    std::ofstream(path, std::ios::binary) << kWord << " tail";
                });
                return OpenFile(path, u"r");
            }
            case Source::kProc:
                return OpenFile("/proc/version", u"r");
        }
        return 0;
    }

    static void ReadOneCharacter(int64_t file) {
        std::vector<int64_t> cells = {file, Str(u"%C"), 0};
        EXPECT_EQ(3, CallKeeping(u"io::fscanf", cells));
        EXPECT_EQ('x', cells[2]);
    }

    // The bytes of `text` as the target holds them, NUL included.
    static std::string Stored(const char* text, bool narrow) {
        std::string bytes;
        for (const char* p = text;; ++p) {
            bytes += *p;
            if (!narrow) bytes += '\0';
            if (*p == 0) return bytes;
        }
    }

private:
    int count_ = 0;
};

constexpr int32_t kGuard = 4;  // guard characters on each side of a pool target
constexpr NxChar kGuardCharacter = '#';
constexpr NxChar kUntouched = '.';

TEST_F(ScanFaultTest, EveryStringConversionStaysInsideItsTarget) {
    const std::string word = kWord;
    const std::string upper = "abcdefghijklmnopqrstuvwxyz";  // kWord up to its digits
    const FaultCase cases[] = {
        // The stream's buffer still holds the text that the file lost: more
        // arrives than was measured. Objects grow, pool targets are cut.
        {Source::kTruncated, u"%s", Target::kObject, 0, false, 0, kWord},
        {Source::kTruncated, u"%ls", Target::kObject, 0, false, 0, kWord},
        {Source::kTruncated, u"%hs", Target::kObject, 0, true, 0, kWord},
        {Source::kTruncated, u"%[a-z]", Target::kObject, 0, false, 0, "abcdefghijklmnopqrstuvwxyz"},
        {Source::kTruncated, u"%S", Target::kPool, 3, false, 8, "ab"},
        {Source::kTruncated, u"%lS", Target::kPool, 3, false, 8, "ab"},
        {Source::kTruncated, u"%hS", Target::kPool, 3, true, 8, "abcde"},  // single bytes: twice as many
        {Source::kTruncated, u"%<a-z>", Target::kPool, 5, false, 8, "abcd"},
        {Source::kTruncated, u"%S", Target::kPool, 40, false, 0, kWord},
        // A width that the room holds needs no more room.
        {Source::kTruncated, u"%2S", Target::kPool, 3, false, 0, "ab"},
        {Source::kTruncated, u"%9S", Target::kPool, 3, false, 8, "ab"},
        {Source::kTruncated, u"%5s", Target::kObject, 0, false, 0, "abcde"},
        // Grown between calls: the measuring sees the new end; a maximum
        // below it fails before anything is read, as for any measured file
        // (on both builds: the Windows one does not ask the run time's ftell,
        // which tells no position once the file changed under the stream).
        {Source::kGrown, u"%s", Target::kObject, 0, false, 0, kWord},
        {Source::kGrown, u" %[a-z]", Target::kObject, 0, false, 0, "abcdefghijklmnopqrstuvwxyz"},
        {Source::kGrown, u"%S", Target::kPool, 3, false, 8, nullptr},
        {Source::kGrown, u"%S", Target::kPool, 40, false, 0, kWord},
        // Beyond 2 GiB, a one-character word at the end.
        {Source::kLarge, u"%s", Target::kObject, 0, false, 0, "q"},
        {Source::kLarge, u"%S", Target::kPool, 3, false, 0, "q"},
        {Source::kLarge, u" %<q>", Target::kPool, 3, false, 0, "q"},
        // A device without end: an object grows to the limit, then fails.
        {Source::kDevZero, u"%s", Target::kObject, 0, false, 6, ""},
        {Source::kDevZero, u"%[^a]", Target::kObject, 0, false, 6, ""},
        {Source::kDevZero, u"%S", Target::kPool, 3, false, 8, ""},
        {Source::kDevZero, u"%hS", Target::kPool, 3, true, 8, ""},
        // A pipe cannot be measured: objects grow as the word arrives, pool
        // targets take what their maximum holds.
        {Source::kFifo, u"%s", Target::kObject, 0, false, 0, kWord},
        {Source::kFifo, u"%hs", Target::kObject, 0, true, 0, kWord},
        {Source::kFifo, u"%S", Target::kPool, 3, false, 8, "ab"},
        {Source::kFifo, u"%S", Target::kPool, 31, false, 0, kWord},
        {Source::kFifo, u"%<a-z>", Target::kPool, 40, false, 0, "abcdefghijklmnopqrstuvwxyz"},
        // A file whose size reads as 0 though it has text.
        {Source::kProc, u"%s", Target::kObject, 0, false, 0, "Linux"},
        {Source::kProc, u"%[A-Za-z]", Target::kObject, 0, false, 0, "Linux"},
        {Source::kProc, u"%S", Target::kPool, 3, false, 8, "Li"},
        {Source::kProc, u"%<A-Za-z>", Target::kPool, 6, false, 0, "Linux"},
    };
    for (const FaultCase& c : cases) {
        const std::string label = std::to_string(static_cast<int>(c.source)) + " " + nxhost::ToUtf8(c.format);
        SCOPED_TRACE(label);
#ifdef _WIN32
        constexpr bool kLinux = false;
#else
        constexpr bool kLinux = true;
#endif
        if (LinuxOnly(c.source) && !kLinux) continue;
        nxhost::ClearError();
        nxhost::ResetCounts();
        std::thread writer;
        const int64_t file = Prepare(c.source, &writer);
        ASSERT_TRUE(IsOpen(file));

        int64_t result = 0;
        if (c.target == Target::kObject) {
            const int64_t object = static_cast<int64_t>(nxhost::data::NewString(u"", 2));
            std::vector<int64_t> cells = {file, Str(c.format), object};
            result = CallKeeping(u"io::fscanf", cells);
            const NxArrayRecord* array = nxhost::data::Array(static_cast<uint64_t>(object));
            const int32_t capacity = array->header[1];
            const auto* bytes = static_cast<const char*>(array->data);
            const std::string expected = Stored(c.stored, c.narrow);
            ASSERT_LE(expected.size(), static_cast<size_t>(capacity) * 2);
            EXPECT_EQ(expected, std::string(bytes, expected.size()));
            if (c.code == 6) {
                // Grown to the limit, the last character its NUL.
                EXPECT_EQ(nxio::scan::kGrowthLimit, capacity);
                EXPECT_EQ(0, static_cast<const NxChar*>(array->data)[capacity - 1]);
            }
        } else {
            // The target T .. T + M - 1 between guard characters.
            Text region(kGuard, kGuardCharacter);
            region += Text(c.room, kUntouched) + Text(kGuard, kGuardCharacter);
            const int64_t start = Str(region);
            const int64_t format = Str(c.format);
            std::vector<int64_t> cells = {file, format, start + kGuard, c.room};
            result = CallKeeping(u"io::fscanf", cells);
            const NxChar* pool = nxhost::CallPool().data() + start;
            for (int32_t i = 0; i < kGuard; ++i) {
                EXPECT_EQ(kGuardCharacter, pool[i]) << "before the target, " << i;
                EXPECT_EQ(kGuardCharacter, pool[kGuard + c.room + i]) << "after the target, " << i;
            }
            const auto* bytes = reinterpret_cast<const char*>(pool + kGuard);
            const char* stored = c.stored;
            if (stored == nullptr) {
                EXPECT_EQ(Text(c.room, kUntouched), Text(reinterpret_cast<const char16_t*>(pool + kGuard), c.room));
            } else {
                const std::string expected = Stored(stored, c.narrow);
                EXPECT_EQ(expected, std::string(bytes, expected.size()));
            }
        }
        if (c.code == 0) {
            EXPECT_EQ(c.target == Target::kObject ? 3 : 4, result);
            ExpectNoError();
        } else {
            EXPECT_EQ(-1, result);
            ExpectError(kInt, u"io::fscanf", c.code);
        }
        EXPECT_EQ(0, Close(file));
        if (writer.joinable()) writer.join();
    }
}

// What a cut field leaves unread: the character that found no room is the
// next one read, and the stream goes on from there.
TEST_F(ScanFaultTest, ACutFieldLeavesTheRestOfItToBeRead) {
    std::thread writer;
    const int64_t file = Prepare(Source::kTruncated, &writer);
    const int64_t region = Str(u"....");
    std::vector<int64_t> cells = {file, Str(u"%S"), region, 4};
    EXPECT_EQ(-1, CallKeeping(u"io::fscanf", cells));
    ExpectError(kInt, u"io::fscanf", 8);
    EXPECT_EQ(u"abc", PoolText(region));
    nxhost::ClearError();
    nxhost::ResetCounts();
    const int64_t rest = static_cast<int64_t>(nxhost::data::NewString(u"", 2));
    std::vector<int64_t> two = {file, Str(u"%s"), rest};
    EXPECT_EQ(3, CallKeeping(u"io::fscanf", two));
    EXPECT_EQ(u"defghijklmnopqrstuvwxyz0123", nxhost::data::StringText(static_cast<uint64_t>(rest)));
    ExpectNoError();
    EXPECT_EQ(0, Close(file));
}

}  // namespace
}  // namespace nxtest
