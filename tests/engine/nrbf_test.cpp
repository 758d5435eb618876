/*
 * Checks the reader and writer of the binary object format from two sides. Graphs built in memory
 * are written, read back and compared, which covers shared objects, null runs and exact bits.
 * Streams put together byte by byte then reach the reader directly, some in valid but unusual
 * forms and others broken in one chosen way. A failed read must yield no graph, and the tests of
 * malformed input also require an error text and a consumed count within the input.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/nrbf/nrbf.h"

namespace nrbf = engine::nrbf;
using nrbf::PrimitiveType;
using nrbf::TypeInfo;
using nrbf::Value;

namespace {

// Builds streams by hand, so the reader meets record forms our writer never uses.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(uint8_t v) { b.push_back(v); return *this; }
    // Little-endian, lowest byte first. The cast to unsigned makes the shift of a negative value
    // plain bit movement: -7 becomes F9 FF FF FF.
    Bytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // The length goes first, in groups of 7 bits with the lowest first, and the top bit says that
    // another byte follows: 300 is written as AC 02. It counts bytes, not characters. The loop
    // runs at least once, so an empty string still writes its zero length.
    Bytes& Str(const std::string& s) {
        uint32_t n = uint32_t(s.size());
        do {
            uint8_t x = n & 0x7F;
            n >>= 7;
            b.push_back(n ? x | 0x80 : x);
        } while (n);
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Record 0 opens a stream: the root's object id, a header id of -1, then version 1.0. The root
    // id need not exist, which the test of a missing root relies on.
    Bytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    Bytes& End() { return U8(11); }
};

std::shared_ptr<const nrbf::ClassInfo> PointClass() {
    // Each call makes a new description, so equal classes start out behind different pointers; the
    // round trip expects them to come back as one.
    return std::make_shared<const nrbf::ClassInfo>(nrbf::ClassInfo{
        "Point", "Lib, Version=1.0.0.0", {"x", "label"}, {TypeInfo::Prim(PrimitiveType::Int32), TypeInfo::Str()}});
}

// Root: an array of Point objects (class elements), some null, some repeated, labels shared.
nrbf::Graph PointsGraph(size_t count, size_t nullRun) {
    nrbf::Graph g;
    g.root = 100;
    nrbf::ArrayObject arr;
    arr.element = TypeInfo::Class("Point", "Lib, Version=1.0.0.0");
    g.objects[500] = nrbf::StringObject{"shared é"};
    // With a count of 4 the ids are 200 to 203 and the first member runs from -3 to 0. The label
    // is the same reference, 500, in each object.
    for (size_t i = 0; i < count; ++i) {
        int32_t id = int32_t(200 + i);
        g.objects[id] = nrbf::ClassObject{PointClass(), {Value::Int32(int32_t(i) - 3), Value::Ref(500)}};
        arr.items.push_back(Value::Ref(id));
    }
    // Needs a count of at least 1. A count of 4 and a run of 2 give 200, null, null, 201, 202, 203
    // and, after the next line, 200 again: count + run + 1 items.
    arr.items.insert(arr.items.begin() + 1, nullRun, Value::Null());
    arr.items.push_back(Value::Ref(200));  // the first object again
    g.objects[100] = std::move(arr);
    return g;
}

// The root must exist and be an array: the pointer is not checked, and std::get throws for another
// kind of object. The reference is valid only as long as the graph.
const nrbf::ArrayObject& RootArray(const nrbf::Graph& g) { return std::get<nrbf::ArrayObject>(*g.Find(g.root)); }

}  // namespace

TEST(NrbfRoundTrip, ClassArraysWithNullRunsRepeatsAndSharedStrings) {
    // Null runs of every encoding: a single null, a short run and a run past 255.
    for (size_t run : {size_t(0), size_t(1), size_t(2), size_t(255), size_t(256), size_t(1000)}) {
        SCOPED_TRACE(run);
        nrbf::Graph g = PointsGraph(4, run);
        std::vector<uint8_t> bytes = nrbf::Write(g);
        nrbf::ReadResult r = nrbf::Read(bytes);
        ASSERT_TRUE(r.graph) << r.error;
        // The reader must stop exactly at the end of the stream, with no bytes left over.
        EXPECT_EQ(r.consumed, bytes.size());
        const nrbf::ArrayObject& arr = RootArray(*r.graph);
        ASSERT_EQ(arr.items.size(), 4 + run + 1);
        for (size_t i = 0; i < run; ++i) EXPECT_TRUE(arr.items[1 + i].IsNull());
        const nrbf::ClassObject* first = r.graph->Class(arr.items[0]);
        const nrbf::ClassObject* last = r.graph->Class(arr.items.back());
        ASSERT_TRUE(first && last);
        // Compares addresses, not contents: two equal copies would fail.
        EXPECT_EQ(first, last) << "a repeated object must stay one object";
        EXPECT_EQ(first->members[0].AsInt32(), -3);
        EXPECT_EQ(r.graph->String(first->members[1])->text, "shared é");
        // Every Point shares the one class record and the one string.
        const nrbf::ClassObject* second = r.graph->Class(arr.items[1 + run]);
        EXPECT_EQ(second->info, first->info);
        EXPECT_EQ(second->members[1].ref, first->members[1].ref);
        // Writing what was read gives the same bytes.
        EXPECT_EQ(nrbf::Write(*r.graph), bytes);
    }
}

TEST(NrbfRoundTrip, PrimitiveArraysKeepEveryBit) {
    nrbf::Graph g;
    g.root = 1;
    nrbf::ArrayObject f;
    f.element = TypeInfo::Prim(PrimitiveType::Single);
    float nan;
    uint32_t nanBits = 0x7FC00123;
    // Copies the bits as they are, so the NaN keeps its payload of 0x123.
    std::memcpy(&nan, &nanBits, 4);
    for (float x : {0.0f, -0.0f, 2.1f, 1e-45f, 3.4e38f, nan}) f.items.push_back(Value::Single(x));
    g.objects[2] = std::move(f);
    nrbf::ArrayObject d;
    d.element = TypeInfo::Prim(PrimitiveType::Int64);
    // Given as raw bits with both the highest and the lowest one set. A detour through a double
    // would lose the lowest, as a double holds only 53 significant bits.
    d.items.push_back(Value{Value::Kind::Primitive, PrimitiveType::Int64, 0x8000000000000001ull, 0});
    g.objects[3] = std::move(d);
    auto info = std::make_shared<const nrbf::ClassInfo>(nrbf::ClassInfo{
        "Holder", "", {"a", "b"}, {TypeInfo::PrimArray(PrimitiveType::Single), TypeInfo::PrimArray(PrimitiveType::Int64)}});
    g.objects[1] = nrbf::ClassObject{info, {Value::Ref(2), Value::Ref(3)}};

    nrbf::ReadResult r = nrbf::Read(nrbf::Write(g));
    ASSERT_TRUE(r.graph) << r.error;
    const auto& root = std::get<nrbf::ClassObject>(*r.graph->Find(r.graph->root));
    const nrbf::ArrayObject* fa = r.graph->Array(root.members[0]);
    ASSERT_TRUE(fa);
    const auto& src = std::get<nrbf::ArrayObject>(g.objects[2]).items;
    ASSERT_EQ(fa->items.size(), src.size());
    // Compared as bits because as floats a NaN differs from itself and -0 equals 0, so a lost sign
    // would go unnoticed.
    for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ(fa->items[i].bits, src[i].bits) << i;
    EXPECT_EQ(r.graph->Array(root.members[1])->items[0].bits, 0x8000000000000001ull);
}

// Record forms the formatter writes under other settings or for other layouts.
TEST(NrbfReader, ReadsUntypedMembersLibrariesMidStreamAndForwardReferences) {
    Bytes s;
    s.Header(1);
    s.U8(12).I32(2).Str("Game, Version=0.0.0.0");
    // Untyped class: every member is a full record.
    s.U8(3).I32(1).Str("Thing").I32(4).Str("n").Str("name").Str("list").Str("later").I32(2);
    // With no types in the class record, the value brings its own: record 8, then type 8 for
    // Int32, then the number.
    s.U8(8).U8(8).I32(-7);                   // n: boxed Int32
    s.U8(6).I32(5).Str("O'Neil");            // name: inline string
    s.U8(9).I32(6);                          // list: reference forward
    s.U8(9).I32(7);                          // later: reference forward
    // A library record between objects, then the referenced objects.
    s.U8(12).I32(3).Str("Other, Version=2.0.0.0");
    // Record 17 is a string array with id 6 and length 3. Record 13 stands for a run of nulls with
    // its count in one byte, so one reference and two nulls fill the array exactly.
    s.U8(17).I32(6).I32(3).U8(9).I32(5).U8(13).U8(2);  // string array: ref to 5, then two nulls
    // Record 7 is the general array form. After the id come kind 3 (one dimension with an offset),
    // rank 1, length 2, lower bound 10, and the element type: primitive, Int32.
    s.U8(7).I32(7).U8(3).I32(1).I32(2).I32(10).U8(0).U8(8).I32(40).I32(41);  // int array with lower bound 10
    s.End();

    nrbf::ReadResult r = nrbf::Read(s.b);
    ASSERT_TRUE(r.graph) << r.error;
    const auto& root = std::get<nrbf::ClassObject>(*r.graph->Find(1));
    EXPECT_EQ(root.info->name, "Thing");
    EXPECT_EQ(root.info->library, "Game, Version=0.0.0.0");
    EXPECT_TRUE(root.Member("n")->Is(PrimitiveType::Int32));
    EXPECT_EQ(root.Member("n")->AsInt32(), -7);
    EXPECT_EQ(r.graph->String(*root.Member("name"))->text, "O'Neil");
    const nrbf::ArrayObject* list = r.graph->Array(*root.Member("list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_EQ(r.graph->String(list->items[0])->text, "O'Neil");
    EXPECT_TRUE(list->items[1].IsNull() && list->items[2].IsNull());
    const nrbf::ArrayObject* later = r.graph->Array(*root.Member("later"));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->lowerBound, 10);
    // Items are counted from 0 whatever the lower bound is, so index 1 here is the array's own
    // index 11.
    EXPECT_EQ(later->items[1].AsInt32(), 41);
}

TEST(NrbfReader, RejectsMalformedStreamsWithoutAllocatingTheirClaims) {
    // Writes an Int32 array that really holds two numbers, so a length of 2 with a valid id would
    // be well formed. Each caller therefore breaks just the one value it passes.
    auto withArray = [](int32_t length, int32_t declaredId = 1) {
        Bytes s;
        s.Header(1).U8(15).I32(declaredId).I32(length).U8(8).I32(1).I32(2);
        return s.End().b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    Bytes nullsPastEnd;
    // An object array of length 2, followed by a null run that claims 5.
    nullsPastEnd.Header(1).U8(16).I32(1).I32(2).U8(14).I32(5).End();
    Bytes dangling;
    dangling.Header(1).U8(16).I32(1).I32(1).U8(9).I32(99).End();
    Bytes duplicate;
    duplicate.Header(1).U8(6).I32(1).Str("a").U8(6).I32(1).Str("b").End();
    Bytes noRoot;
    noRoot.Header(4).U8(6).I32(1).Str("a").End();
    Bytes unknownMeta;
    // Record 1 reuses the class of an earlier object, named by its id; no object 42 came before
    // it.
    unknownMeta.Header(1).U8(1).I32(1).I32(42).End();
    Bytes hugeString;
    // Four bytes of FF and a final 07 give 28 one bits and three more above them, a length of
    // 0x7FFFFFFF.
    hugeString.Header(1).U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x07).End();
    Bytes deep;  // nested single-object arrays, each the only element of the one before
    deep.Header(1);
    // Each record takes 9 bytes, so 1800 bytes are enough to ask for 200 levels of nesting.
    for (int i = 0; i < 200; ++i) deep.U8(16).I32(i + 1).I32(1);
    Bytes nullOverPrimitive;  // a null run may not cover a primitive member
    // A class with a string member a and an Int32 member b. The run of two nulls may cover a, but
    // would also take the place of b.
    nullOverPrimitive.Header(1).U8(4).I32(1).Str("C").I32(2).Str("a").Str("b").U8(1).U8(0).U8(8);
    nullOverPrimitive.U8(13).U8(2).End();
    std::vector<Case> cases = {
        {"empty", {}},
        {"no header", {11}},
        {"array longer than the stream", withArray(0x7FFFFFFF)},
        {"negative array length", withArray(-1)},
        {"object id 0", withArray(2, 0)},
        {"null run past the end of its array", nullsPastEnd.b},
        {"dangling reference", dangling.b},
        {"duplicate object id", duplicate.b},
        {"root missing", noRoot.b},
        {"class id of no class", unknownMeta.b},
        {"string longer than the stream", hugeString.b},
        {"nesting too deep", deep.b},
        {"null run over a primitive", nullOverPrimitive.b},
    };
    for (const Case& c : cases) {
        nrbf::ReadResult r = nrbf::Read(c.bytes);
        EXPECT_FALSE(r.graph) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_LE(r.consumed, c.bytes.size()) << c.what;
    }
}

TEST(NrbfReader, EveryTruncationOfAValidStreamFailsCleanly) {
    std::vector<uint8_t> bytes = nrbf::Write(PointsGraph(3, 2));
    // The whole stream has to read well first, so that the failures below come from the cut alone.
    ASSERT_TRUE(nrbf::Read(bytes).graph);
    for (size_t n = 0; n < bytes.size(); ++n) {
        nrbf::ReadResult r = nrbf::Read(std::span(bytes).first(n));
        EXPECT_FALSE(r.graph) << "prefix of " << n << " bytes";
    }
}

TEST(NrbfReader, LimitsBoundArraysAndTotals) {
    nrbf::Graph g = PointsGraph(3, 300);
    std::vector<uint8_t> bytes = nrbf::Write(g);
    nrbf::Limits tight;
    // The array has 3 objects, 300 nulls and the repeated first object, 304 items in all, which is
    // over this limit and over the total of 50 below. Each limit is lowered alone, with the other
    // left at its default.
    tight.maxArrayLength = 100;
    EXPECT_FALSE(nrbf::Read(bytes, tight).graph);
    nrbf::Limits fewItems;
    fewItems.maxTotalItems = 50;
    EXPECT_FALSE(nrbf::Read(bytes, fewItems).graph);
    // The same bytes pass under the default limits, so the two refusals above are due to the
    // limits and not to the stream.
    EXPECT_TRUE(nrbf::Read(bytes).graph);
}
