#pragma once
// MS-NRBF: the binary object-graph format of the .NET/mono BinaryFormatter.
//
// The reader turns a byte stream into a neutral Graph of class, array and string objects. It
// never creates objects of the classes named in the stream: callers map the graph onto their
// own records and decide which class names they accept. Every length and count is checked
// against the bytes left and against Limits before anything is allocated.
//
// The writer lays a Graph out the way the formatter does: header, root object, then every
// referenced object in first-reference order; libraries just before their first use; strings
// inline at their first use and as references afterwards; repeated classes as ClassWithId.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace engine::nrbf {

enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// The declared type of a class member or of an array's elements.
struct TypeInfo {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                           // SystemClass and Class
    std::string library;                             // Class: full name of its library

    static TypeInfo Prim(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeInfo PrimArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, {}}; }
    static TypeInfo Str() { return {BinaryType::String, PrimitiveType::None, {}, {}}; }
    static TypeInfo SystemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), {}};
    }
    static TypeInfo Class(std::string name, std::string lib) {
        return {BinaryType::Class, PrimitiveType::None, std::move(name), std::move(lib)};
    }
    bool operator==(const TypeInfo&) const = default;
};

// A class's name, library and members, shared by every object of that class.
struct ClassInfo {
    std::string name;
    std::string library;  // empty for a system class (the core library)
    std::vector<std::string> memberNames;
    std::vector<TypeInfo> memberTypes;  // empty when the stream carried no member types
    bool operator==(const ClassInfo&) const = default;
};

// One member value or array element: null, a primitive, or a reference to an object.
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Reference };
    Kind kind = Kind::Null;
    PrimitiveType primitive = PrimitiveType::None;
    uint64_t bits = 0;   // the primitive's little-endian bits (floats as their IEEE bits)
    int32_t ref = 0;     // object id of a Reference

    static Value Null() { return {}; }
    static Value Ref(int32_t id) { return {Kind::Reference, PrimitiveType::None, 0, id}; }
    static Value Int32(int32_t v) { return {Kind::Primitive, PrimitiveType::Int32, uint32_t(v), 0}; }
    static Value Bool(bool v) { return {Kind::Primitive, PrimitiveType::Boolean, v ? 1u : 0u, 0}; }
    static Value Single(float v);
    static Value Double(double v);

    bool IsNull() const { return kind == Kind::Null; }
    bool IsRef() const { return kind == Kind::Reference; }
    bool Is(PrimitiveType p) const { return kind == Kind::Primitive && primitive == p; }
    int32_t AsInt32() const { return int32_t(uint32_t(bits)); }
    bool AsBool() const { return bits != 0; }
    float AsSingle() const;
    double AsDouble() const;
    bool operator==(const Value&) const = default;
};

struct ClassObject {
    std::shared_ptr<const ClassInfo> info;
    std::vector<Value> members;  // in the order of info->memberNames
    // Index of the member named `name`, or -1.
    int MemberIndex(std::string_view name) const;
    const Value* Member(std::string_view name) const;
};

struct ArrayObject {
    TypeInfo element;            // Primitive (with its type), String, Object or Class
    std::vector<Value> items;
    int32_t lowerBound = 0;
};

struct StringObject {
    std::string text;  // UTF-8
};

using Object = std::variant<ClassObject, ArrayObject, StringObject>;

struct Graph {
    int32_t root = 0;
    std::map<int32_t, Object> objects;

    const Object* Find(int32_t id) const;
    // The object a value refers to, or nullptr for null, primitives and dangling ids.
    const Object* Deref(const Value& v) const { return v.IsRef() ? Find(v.ref) : nullptr; }
    const ClassObject* Class(const Value& v) const;
    const ArrayObject* Array(const Value& v) const;
    const StringObject* String(const Value& v) const;
};

// Sane bounds for a reader that must never trust its input.
struct Limits {
    size_t maxObjects = 1 << 16;       // records with an object id
    size_t maxArrayLength = 1 << 16;   // elements of one array
    size_t maxStringBytes = 1 << 20;   // bytes of one string
    size_t maxMembers = 1024;          // members of one class
    size_t maxDepth = 64;              // nesting of inline records
    size_t maxTotalItems = 1 << 20;    // members and elements of all objects together
};

struct ReadResult {
    std::optional<Graph> graph;
    std::string error;    // why the graph is absent
    size_t consumed = 0;  // bytes read, up to the end record or the fault
};

// Reads one object graph from the start of `data` (up to and including its end record).
ReadResult Read(std::span<const uint8_t> data, const Limits& limits = {});

// Writes `graph` as one complete stream. Object ids are renumbered in the formatter's order
// (root 1, then in order of first appearance). Every reference must resolve.
std::vector<uint8_t> Write(const Graph& graph);

}  // namespace engine::nrbf
