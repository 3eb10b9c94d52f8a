// GrowStringObject on its own, built into the test program and bound to the
// reference data-object library: it replaces the array, keeps at most
// capacity - 1 characters and a NUL, and leaves the object alone when the
// library refuses.
#include "core/host_api.h"
#include "core/string_object.h"
#include "module_fixture.h"

namespace nxtest {
namespace {

class GrowStringObjectTest : public ::testing::Test {
protected:
    // The bindings that the module's entry fills in at load; here they are
    // set from the reference library's key table.
    void SetUp() override {
        nxhost::Reset();
        nxio::data.NewNxDataArray =
            reinterpret_cast<NxNewNxDataArray>(nxhost::KeyValue("NewNxDataArray", NX_KEY_DATA_LIBRARY));
        nxio::data.DelNxDataArray =
            reinterpret_cast<NxDelNxDataArray>(nxhost::KeyValue("DelNxDataArray", NX_KEY_DATA_LIBRARY));
        nxio::dataTypeIds[nxio::kWcharArray] = nxhost::data::TypeId(u"wchar_s");
    }
    void TearDown() override { nxhost::Reset(); }
};

TEST_F(GrowStringObjectTest, KeepsWhatFitsAndFreesTheOldArray) {
    struct Case {
        Text text;
        int32_t oldCapacity, newCapacity;
        Text kept;
    } cases[] = {
        {u"abcdef", 7, 20, u"abcdef"},
        {u"abcdef", 7, 4, u"abc"},  // shrinking keeps capacity - 1 characters and a NUL
        {u"abcdef", 7, 1, u""},
        {u"abc", 10, 4, u"abc"},
        {u"", 0, 5, u""},
    };
    for (const Case& c : cases) {
        uint64_t object = nxhost::data::NewString(c.text, c.oldCapacity);
        NxArrayRecord* record = nxhost::data::Array(object);
        int32_t live = nxhost::data::LiveArrayCount();
        ASSERT_TRUE(nxio::GrowStringObject(record, c.newCapacity));
        EXPECT_EQ(record, nxhost::data::Array(object)) << "the record keeps its address";
        EXPECT_EQ(c.newCapacity, record->header[1]);
        EXPECT_EQ(3, record->header[0]);
        EXPECT_EQ(c.kept, nxhost::data::StringText(object));
        EXPECT_EQ(0, static_cast<NxChar*>(record->data)[c.kept.size()]);
        EXPECT_EQ(live, nxhost::data::LiveArrayCount()) << "the old array is freed";
        EXPECT_EQ(0, nxhost::data::UnknownFreeCount());
    }
}

TEST_F(GrowStringObjectTest, RefusedArrayLeavesTheObject) {
    uint64_t object = nxhost::data::NewString(u"keep", 5);
    NxArrayRecord* record = nxhost::data::Array(object);
    NxArrayRecord before = *record;
    nxhost::data::RefuseNewArrays(true);
    EXPECT_FALSE(nxio::GrowStringObject(record, 50));
    nxhost::data::RefuseNewArrays(false);
    EXPECT_EQ(before.header, record->header);
    EXPECT_EQ(before.data, record->data);
    EXPECT_EQ(5, record->header[1]);
    EXPECT_EQ(u"keep", nxhost::data::StringText(object));
}

}  // namespace
}  // namespace nxtest
