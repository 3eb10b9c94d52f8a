// Loading, registration and shutdown of the module through the reference host.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "module_fixture.h"
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "message_box_seam.h"
#endif

namespace nxtest {
namespace {

using nxhost::Text;

// The tests drive the built module through the host in nxhost: load it, initialise it, look at
// what the host then holds, and shut it down. The host's registry, counters, deletion log and
// refusals are shared state, so they are reset around each test, and a refusal or a set of library
// options must be in place before the module is initialised. Two tables give the expected names,
// with parameter codes for the functions and values for the constants. Their order matters as
// well, because the shutdown test builds the expected deletion log from it.
const std::vector<std::pair<Text, int32_t>> kFunctions = {
    {u"io::printf", -2}, {u"io::sprintf", -2}, {u"io::fprintf", -2}, {u"io::sscanf", -2},
    {u"io::nsscanf", -2}, {u"io::fscanf", -2}, {u"io::setlocale", 3}, {u"io::fopen", 2},
    {u"io::fclose", 0}, {u"io::fwrite", -2}, {u"io::fread", -2}, {u"io::fseek", 2},
    {u"io::feof", 0}, {u"io::fflush", 0}, {u"io::ftell", 0}, {u"io::rewind", 0},
};

// Each value is checked twice, as an integer and converted to double, so it must be exactly
// representable in both. The order is also the expected order of deletion.
const std::vector<std::pair<Text, int64_t>> kConstants = {
    {u"io::SEEK_CUR", 1}, {u"io::SEEK_END", 2}, {u"io::SEEK_SET", 0}, {u"io::EOF", -1},
    {u"io::UTEXT", 65279}, {u"io::LC_ALL", 0}, {u"io::LC_COLLATE", 1}, {u"io::LC_CTYPE", 2},
    {u"io::LC_MONETARY", 3}, {u"io::LC_NUMERIC", 4}, {u"io::LC_TIME", 5},
};

#ifndef _WIN32
// Returns what the command writes to standard output. If the pipe cannot be opened the result is
// empty, which the export test then reports as a missing symbol, since its list of names stays
// empty.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    // The buffer size does not limit the line length: fgets hands over a longer line in pieces of
    // up to 255 characters, and appending them joins it again.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    return out;
}
#endif

// Each test starts from a fresh host with the module loaded but not
// initialised, and captures standard error (the message boxes).
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override { nxhost::Reset(); }
    // Shutdown comes before Reset, so the module is shut down while the host still has the state
    // it registered in. This also runs after a test that failed an ASSERT halfway.
    void TearDown() override {
        nxhost::Shutdown();
        nxhost::Reset();
    }
    // Returns void because ASSERT_TRUE needs that. A failed load leaves only this function, not
    // the calling test. Refusals are set before or after this call, but before the initialisation.
    static void LoadModule() {
        std::string error;
        ASSERT_TRUE(nxhost::Load(NXIO_MODULE_PATH, &error)) << error;
    }
    // Initialises with standard error captured; returns the entry's result.
    static int32_t InitialiseCapturing(std::string* messages, void* hostModule = nullptr, int32_t reserved = 0) {
        ::testing::internal::CaptureStderr();
        // Nothing between the start and the end of the capture may return early: Google Test
        // allows one capture of standard error at a time, so one left open would break the next
        // call.
        int32_t result = nxhost::Initialise(hostModule, reserved);
        *messages = ::testing::internal::GetCapturedStderr();
        return result;
    }
};

#ifndef _WIN32  // the DLL's exports and imports are checked by objdump (tests/windows_tests.cmake)
TEST_F(EntryTest, ModuleIsA32BitElfWithTheSingleExport) {
    std::ifstream file(NXIO_MODULE_PATH, std::ios::binary);
    // Zeroed, so a file that cannot be opened or is too short fails the comparison with the magic
    // bytes instead of testing indeterminate values.
    unsigned char header[20] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    // The literal is split after 7f because a hex escape takes in all hex digits that follow, and
    // the E of ELF would be one of them.
    EXPECT_EQ(0, std::memcmp(header, "\x7f" "ELF", 4));
    EXPECT_EQ(1, header[4]) << "ELFCLASS32";
    // The machine field is two bytes, low byte first. The shift binds tighter than the or, so
    // bytes 3 and 0 give 3 | 0 << 8 = 3.
    EXPECT_EQ(3, header[18] | header[19] << 8) << "EM_386";

    std::string symbols = RunCommand(std::string("nm -D --defined-only ") + NXIO_MODULE_PATH);
    std::vector<std::string> names;
    size_t start = 0;
    // Cuts the output into lines and keeps what follows the last space of each, as nm prints the
    // symbol name last: a line ending in "T NxDll32W" gives "NxDll32W".
    while (start < symbols.size()) {
        size_t end = symbols.find('\n', start);
        std::string line = symbols.substr(start, end - start);
        if (!line.empty()) names.push_back(line.substr(line.rfind(' ') + 1));
        // A last line without a newline makes find return npos, and npos + 1 would wrap round to 0
        // and start the loop over. Setting start to the size ends it instead.
        start = end == std::string::npos ? symbols.size() : end + 1;
    }
    // Comparing whole lists catches an additional export as well as a missing one.
    EXPECT_EQ(std::vector<std::string>{"NxDll32W"}, names) << symbols;
}
#endif

TEST_F(EntryTest, RegistersEverythingInBothFlavours) {
    LoadModule();
    std::string messages;
    ASSERT_EQ(1, InitialiseCapturing(&messages));
    EXPECT_EQ("", messages);
    for (const auto& [name, code] : kFunctions) {
        for (int32_t kind : {NX_KIND_INTEGER_FUNCTION, NX_KIND_REAL_FUNCTION}) {
            // The same name is registered once per kind, so a lookup needs both. The parameter
            // code must be the same in the two flavours.
            const nxhost::Registered* entry = nxhost::Find(kind, name);
            ASSERT_NE(nullptr, entry) << nxhost::ToUtf8(name) << " kind " << kind;
            EXPECT_EQ(code, entry->parameterCode) << nxhost::ToUtf8(name);
        }
    }
    for (const auto& [name, value] : kConstants) {
        const nxhost::Registered* integer = nxhost::Find(NX_KIND_INTEGER_CONSTANT, name);
        const nxhost::Registered* real = nxhost::Find(NX_KIND_REAL_CONSTANT, name);
        ASSERT_NE(nullptr, integer) << nxhost::ToUtf8(name);
        ASSERT_NE(nullptr, real) << nxhost::ToUtf8(name);
        // The registry keeps the value as an unsigned 64-bit cell, so the cast brings io::EOF back
        // to -1 before the comparison.
        EXPECT_EQ(value, static_cast<int64_t>(integer->value)) << nxhost::ToUtf8(name);
        // A real constant lies in the same cell as the bit pattern of a double, hence the
        // conversion. Small whole numbers are exact in a double, so plain equality is enough.
        EXPECT_EQ(static_cast<double>(value), nxhost::BitsToReal(real->value)) << nxhost::ToUtf8(name);
    }
    // "io::file" exists in integer expressions only, with the type's id.
    const nxhost::Registered* file = nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::file");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(nullptr, nxhost::Find(NX_KIND_REAL_CONSTANT, u"io::file"));
    // One type, although functions and constants are registered in two flavours.
    EXPECT_EQ(1, nxhost::data::RegisteredTypeCount());
    // Creating an object from the constant's value proves that it is a type id the data-object
    // library accepts, not just some number.
    EXPECT_NE(0u, nxhost::data::NewObject(static_cast<int32_t>(file->value)));
    // 16 functions and 11 constants in two flavours each, plus io::file once: 32 + 22 + 1 = 55. An
    // unexpected additional entry would show here, as the lookups above find only known names.
    EXPECT_EQ(16u * 2 + 11 * 2 + 1, nxhost::RegistryContents().size());

    // The 25 type ids were fetched by name, in order.
    const std::vector<Text> typeNames = {
        u"int8", u"Uint8", u"int16", u"Uint16", u"wchar", u"int32", u"Uint32", u"int64", u"Uint64",
        u"real32", u"real64", u"complex", u"int8_s", u"Uint8_s", u"int16_s", u"Uint16_s", u"wchar_s",
        u"int32_s", u"Uint32_s", u"int64_s", u"Uint64_s", u"real32_s", u"real64_s", u"complex_s", u"class"};
    // Comparing the whole list also fails on a repeated lookup or a changed order.
    EXPECT_EQ(typeNames, nxhost::Counts().typeNameLookups);
}

TEST_F(EntryTest, ReservedArgumentHasNoEffect) {
    LoadModule();
    std::string messages;
    ASSERT_EQ(1, InitialiseCapturing(&messages, nullptr, 0x7654321));
    EXPECT_EQ(16u * 2 + 11 * 2 + 1, nxhost::RegistryContents().size());
    // Only the low 8 bits of the init flag count: 0x100 shuts down.
    EXPECT_EQ(1, nxhost::Entry()(nxhost::OwnHandle(), 0x100, 99));
    // An empty registry shows that 0x100 was taken as a shutdown. Read in full it would be
    // nonzero.
    EXPECT_TRUE(nxhost::RegistryContents().empty());
}

TEST_F(EntryTest, HostMissingAnOperationIsRefusedSilently) {
    LoadModule();
    std::string error;
    void* partial = nxhost::OpenLibrary(NXIO_PARTIAL_HOST_PATH, &error);
    ASSERT_NE(nullptr, partial) << error;
    // The two checks pin down the premise: the library does export host operations, and DeleteKey
    // is one it lacks. Without them a broken test library could give the same refusal for another
    // reason.
    ASSERT_NE(nullptr, nxhost::FindSymbol(partial, "TestRunErr"));
    ASSERT_EQ(nullptr, nxhost::FindSymbol(partial, "DeleteKey"));
    std::string messages;
    EXPECT_EQ(0, InitialiseCapturing(&messages, partial));
    EXPECT_EQ("", messages);
    EXPECT_TRUE(nxhost::RegistryContents().empty());
    // No key was looked up, so the refusal comes before the module turns to the data-object
    // library.
    EXPECT_EQ(0, nxhost::Counts().searchKey);
    nxhost::CloseLibrary(partial);
}

TEST_F(EntryTest, MissingDataLibraryShowsOneMessage) {
    // Absent altogether, or published without one of the other three
    // operations: the same single message and result 0.
    std::vector<nxhost::DataLibraryOptions> cases(5);
    cases[0].publishRegNxDataType = false;
    cases[1].publishIsNxData = false;
    cases[2].publishNewNxDataArray = false;
    cases[3].publishDelNxDataArray = false;
    // With two operations missing there must still be one message, not one for each.
    cases[4].publishRegNxDataType = cases[4].publishIsNxData = false;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Reset takes the options of this case, and the module is loaded afresh so that nothing
        // bound in the previous case remains.
        nxhost::Shutdown();
        nxhost::Reset(cases[i]);
        LoadModule();
        std::string messages;
        EXPECT_EQ(0, InitialiseCapturing(&messages)) << "case " << i;
        EXPECT_EQ("NxIO: 该库需要NxData32W.dll的支持！请先加载NxData32W.dll。\n", messages) << "case " << i;
        EXPECT_TRUE(nxhost::RegistryContents().empty()) << "case " << i;
        // Even where RegNxDataType itself is published, no type may have been registered before
        // the missing operation was noticed.
        EXPECT_EQ(0, nxhost::data::RegisteredTypeCount()) << "case " << i;
        // A shutdown after the failed load calls nothing it never bound.
        EXPECT_EQ(1, nxhost::Terminate());
    }
}

TEST_F(EntryTest, RefusedFunctionIsReportedAndNotDeleted) {
    nxhost::Refuse(NX_KIND_INTEGER_FUNCTION, u"io::fopen");
    LoadModule();
    std::string messages;
    // A refused function is reported but does not fail the initialisation: the result stays 1 and
    // the other entries are registered.
    EXPECT_EQ(1, InitialiseCapturing(&messages));
    EXPECT_EQ("NxIO注册函数失败！: io::fopen\n", messages);
    EXPECT_EQ(nullptr, nxhost::Find(NX_KIND_INTEGER_FUNCTION, u"io::fopen"));
    EXPECT_NE(nullptr, nxhost::Find(NX_KIND_REAL_FUNCTION, u"io::fopen"));
    // One less than the full 55, so the refusal costs exactly one entry.
    EXPECT_EQ(16u * 2 + 11 * 2 + 1 - 1, nxhost::RegistryContents().size());

    EXPECT_EQ(1, nxhost::Terminate());
    auto log = nxhost::DeletionLog();
    // The log is counted per kind, because the real flavour of the same name was accepted and must
    // be deleted once, while the refused integer flavour must not be deleted at all.
    int realDeleted = 0, integerDeleted = 0;
    for (const auto& [kind, name] : log) {
        if (name != u"io::fopen") continue;
        if (kind == NX_KIND_REAL_FUNCTION) ++realDeleted;
        if (kind == NX_KIND_INTEGER_FUNCTION) ++integerDeleted;
    }
    EXPECT_EQ(1, realDeleted);
    EXPECT_EQ(0, integerDeleted);
}

#ifdef _WIN32
// What only the Windows build shows: the box styles and owners. The missing
// data library gets the information icon and the focus window as owner, a
// refused entry the question icon and no owner.
TEST_F(EntryTest, MessageBoxStylesAndOwners) {
    // The list of shown boxes outlives a single test, so it is emptied for the indexes below to
    // start at 0.
    ShownMessageBoxes().clear();
    nxhost::Refuse(NX_KIND_INTEGER_CONSTANT, u"io::UTEXT");
    LoadModule();
    std::string messages;
    ASSERT_EQ(1, InitialiseCapturing(&messages));
    ASSERT_EQ(1u, ShownMessageBoxes().size());
    EXPECT_EQ(u"io::UTEXT", ShownMessageBoxes()[0].text);
    EXPECT_EQ(u"NxIO注册常量失败！", ShownMessageBoxes()[0].caption);
    EXPECT_EQ(0x20u, ShownMessageBoxes()[0].style) << "MB_ICONQUESTION | MB_OK";
    EXPECT_EQ(nullptr, ShownMessageBoxes()[0].owner);

    // The list is not cleared here: the box of the second initialisation is therefore number 1 and
    // the total is 2.
    nxhost::Shutdown();
    nxhost::DataLibraryOptions noLibrary;
    noLibrary.publishRegNxDataType = false;
    nxhost::Reset(noLibrary);
    LoadModule();
    ASSERT_EQ(0, InitialiseCapturing(&messages));
    ASSERT_EQ(2u, ShownMessageBoxes().size());
    EXPECT_EQ(u"NxIO", ShownMessageBoxes()[1].caption);
    EXPECT_EQ(0x40u, ShownMessageBoxes()[1].style) << "MB_ICONINFORMATION | MB_OK";
    EXPECT_EQ(static_cast<void*>(GetFocus()), ShownMessageBoxes()[1].owner);
}
#endif

TEST_F(EntryTest, RefusedConstantIsReportedWithItsCaption) {
    nxhost::Refuse(NX_KIND_REAL_CONSTANT, u"io::EOF");
    LoadModule();
    std::string messages;
    EXPECT_EQ(1, InitialiseCapturing(&messages));
    EXPECT_EQ("NxIO注册常量失败！: io::EOF\n", messages);
    // The refusal applies to one kind and one name: the integer flavour of io::EOF and another
    // real constant are both there.
    EXPECT_NE(nullptr, nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::EOF"));
    EXPECT_NE(nullptr, nxhost::Find(NX_KIND_REAL_CONSTANT, u"io::LC_ALL"));
}

TEST_F(EntryTest, ShutdownDeletesInOrder) {
    LoadModule();
    std::string messages;
    ASSERT_EQ(1, InitialiseCapturing(&messages));
    EXPECT_EQ(1, nxhost::Terminate());
    // Real entries go before integer ones, functions before constants within each, and io::file
    // last of all. The log is compared as a whole, so a duplicate or missing deletion fails too.
    std::vector<std::pair<int32_t, Text>> expected;
    for (const auto& f : kFunctions) expected.emplace_back(NX_KIND_REAL_FUNCTION, f.first);
    for (const auto& c : kConstants) expected.emplace_back(NX_KIND_REAL_CONSTANT, c.first);
    for (const auto& f : kFunctions) expected.emplace_back(NX_KIND_INTEGER_FUNCTION, f.first);
    for (const auto& c : kConstants) expected.emplace_back(NX_KIND_INTEGER_CONSTANT, c.first);
    expected.emplace_back(NX_KIND_INTEGER_CONSTANT, u"io::file");
    EXPECT_EQ(expected, nxhost::DeletionLog());
    EXPECT_TRUE(nxhost::RegistryContents().empty());
    EXPECT_EQ(0, nxhost::data::RegisteredTypeCount()) << "the io::file type was given back";
}

TEST_F(EntryTest, FailedFileTypeRegistrationLeavesNothing) {
    // A refused "io::file" constant gives the type back at once; a refused
    // type registers nothing. Neither shows a message.
    for (bool refuseConstant : {true, false}) {
        // Reset also drops the refusal of the previous round, so each round meets just one of the
        // two failures.
        nxhost::Shutdown();
        nxhost::Reset();
        if (refuseConstant) nxhost::Refuse(NX_KIND_INTEGER_CONSTANT, u"io::file");
        else nxhost::data::RefuseTypeRegistration(true);
        LoadModule();
        std::string messages;
        // Unlike a refused ordinary constant, which still gives 1, a failure around io::file makes
        // the whole initialisation return 0.
        EXPECT_EQ(0, InitialiseCapturing(&messages));
        EXPECT_EQ("", messages);
        EXPECT_TRUE(nxhost::RegistryContents().empty());
        EXPECT_EQ(0, nxhost::data::RegisteredTypeCount());
    }
}

// A host that initialises twice without a shutdown between (a library loaded
// twice): the second call does nothing, not even ask the data-object library
// for a type, and the first stays intact, open files included; one shutdown
// then removes everything and a later initialisation starts afresh.
TEST_F(EntryTest, SecondInitialisationLeavesTheFirstIntact) {
    LoadModule();
    std::string messages;
    ASSERT_EQ(1, InitialiseCapturing(&messages));
    // A copy taken before the second call, for comparing the number of entries afterwards.
    const std::vector<nxhost::Registered> registered = nxhost::RegistryContents();
    const int32_t fileType = static_cast<int32_t>(nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::file")->value);
    const std::string path = ::testing::TempDir() + "nxio_" + std::to_string(ProcessId()) + "_second_init";
    const int64_t file = static_cast<int64_t>(nxhost::data::NewObject(fileType));
    std::vector<int64_t> open = {file, nxhost::CallPool().Add(nxhost::FromUtf8(path)), nxhost::CallPool().Add(u"w")};
    // On success io::fopen returns the object it was given, which is why the result is compared
    // with file.
    ASSERT_EQ(file, nxhost::CallInteger(u"io::fopen", open));

    // Clears what the first initialisation counted, so that any lookup seen below comes from the
    // second.
    nxhost::ResetCounts();
    nxhost::data::RefuseTypeRegistration(true);  // what a second registration would meet
    EXPECT_EQ(1, InitialiseCapturing(&messages));
    EXPECT_EQ("", messages) << "no refusal of a duplicate name reaches the user";
    EXPECT_EQ(0, nxhost::Counts().searchKey);
    EXPECT_TRUE(nxhost::Counts().typeNameLookups.empty());
    EXPECT_EQ(registered.size(), nxhost::RegistryContents().size());
    // The constant must keep the old id, since the object opened above was created with it.
    EXPECT_EQ(static_cast<uint64_t>(fileType), nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::file")->value);
    // Lifted before the later initialisation in this test, which has to register the type again.
    nxhost::data::RefuseTypeRegistration(false);

    // The open file is still an io::file to every function.
    std::vector<int64_t> write = {file, 0, 1, 'A'};
    EXPECT_EQ(1, nxhost::CallInteger(u"io::fwrite", write));
    std::vector<int64_t> close = {file};
    EXPECT_EQ(0, nxhost::CallInteger(u"io::fclose", close));
    EXPECT_FALSE(nxhost::Error().has_value());
    // Read back only after io::fclose, when buffered output has reached the file.
    std::ifstream written(path, std::ios::binary);
    EXPECT_EQ('A', written.get());
    written.close();
    std::remove(path.c_str());

    // The host sees an initialised module and shuts it down once, all of it.
    nxhost::Shutdown();
    EXPECT_TRUE(nxhost::RegistryContents().empty());
    EXPECT_EQ(0, nxhost::data::RegisteredTypeCount());
    LoadModule();
    EXPECT_EQ(1, InitialiseCapturing(&messages));
    EXPECT_EQ(registered.size(), nxhost::RegistryContents().size());
    // One type again, not two: the shutdown gave the first back.
    EXPECT_EQ(1, nxhost::data::RegisteredTypeCount());
}

TEST_F(EntryTest, ShutdownWithoutInitialisationIsHarmless) {
    LoadModule();
    EXPECT_EQ(1, nxhost::Terminate());
    EXPECT_EQ(1, nxhost::Terminate());
}

int CountOpenDescriptors() { return OpenDescriptorCount(); }

TEST_F(EntryTest, RepeatedLoadCyclesLeaveNothingBehind) {
    // Taken before the first load, so descriptors kept by loading, initialising or opening a file
    // all count. One left behind per cycle would add up to 100.
    const int descriptors = CountOpenDescriptors();
    for (int cycle = 0; cycle < 100; ++cycle) {
        LoadModule();
        std::string messages;
        ASSERT_EQ(1, InitialiseCapturing(&messages)) << "cycle " << cycle;
        // An open file in each cycle: host shutdown closes it.
        uint64_t file = nxhost::data::NewObject(static_cast<int32_t>(nxhost::Find(NX_KIND_INTEGER_CONSTANT, u"io::file")->value));
        // Strings are passed to the module as indexes into the host's pool, here the path and the
        // mode, after the file object.
        std::vector<int64_t> cells = {static_cast<int64_t>(file), nxhost::CallPool().Add(nxhost::FromUtf8(kNullDevice)),
                                      nxhost::CallPool().Add(u"w")};
        ASSERT_EQ(static_cast<int64_t>(file), nxhost::CallInteger(u"io::fopen", cells));
        nxhost::Shutdown();
        nxhost::Reset();
        // The module must really be unloaded, otherwise the next cycle would not test a fresh
        // load.
        ASSERT_FALSE(nxhost::IsLoaded());
    }
    EXPECT_EQ(descriptors, CountOpenDescriptors());
    EXPECT_EQ(0, nxhost::data::LiveArrayCount());
}

}  // namespace
}  // namespace nxtest
