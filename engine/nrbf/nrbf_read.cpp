/*
 * Parses a binary object stream into a Graph, and supplies the lookups on Value, ClassObject and
 * Graph. Reader moves one cursor forward over the bytes: ReadAll takes records until the end mark,
 * ValueRecord dispatches on the record byte, and class and array bodies go through Values, which
 * calls ValueRecord again for nested records. Objects enter the graph by id and values refer to
 * them by id, so references are checked once, after the last record. Each step returns false on
 * bad input, and the first error message is the one reported.
 */
#include <bit>
#include <cstring>

#include <spdlog/fmt/fmt.h>

#include "engine/nrbf/nrbf.h"

namespace engine::nrbf {

// bit_cast keeps the exact pattern, NaN payloads and negative zero included; the float's 32 bits
// sit in the low half of bits.
Value Value::Single(float v) { return {Kind::Primitive, PrimitiveType::Single, std::bit_cast<uint32_t>(v), 0}; }
Value Value::Double(double v) { return {Kind::Primitive, PrimitiveType::Double, std::bit_cast<uint64_t>(v), 0}; }
float Value::AsSingle() const { return std::bit_cast<float>(uint32_t(bits)); }
double Value::AsDouble() const { return std::bit_cast<double>(bits); }

int ClassObject::MemberIndex(std::string_view name) const {
    if (!info) return -1;
    // Bounded by both lists, so an object built with fewer members than its class has names cannot
    // give an index past members.
    for (size_t i = 0; i < info->memberNames.size() && i < members.size(); ++i)
        if (info->memberNames[i] == name) return int(i);
    return -1;
}

// The pointer goes into members and is void once that vector is resized.
const Value* ClassObject::Member(std::string_view name) const {
    int i = MemberIndex(name);
    return i < 0 ? nullptr : &members[size_t(i)];
}

const Object* Graph::Find(int32_t id) const {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}
// Like Array and String below, gives nullptr both when the value leads to no object and when the
// object is of another kind, so one test covers both.
const ClassObject* Graph::Class(const Value& v) const {
    const Object* o = Deref(v);
    return o ? std::get_if<ClassObject>(o) : nullptr;
}
const ArrayObject* Graph::Array(const Value& v) const {
    const Object* o = Deref(v);
    return o ? std::get_if<ArrayObject>(o) : nullptr;
}
const StringObject* Graph::String(const Value& v) const {
    const Object* o = Deref(v);
    return o ? std::get_if<StringObject>(o) : nullptr;
}

namespace {

// Fixed byte size of a primitive, 0 for the variable-length ones (Char, Decimal), -1 if it
// cannot appear as a value at all.
int PrimitiveSize(PrimitiveType p) {
    switch (p) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte: return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        case PrimitiveType::Char:
        case PrimitiveType::Decimal: return 0;
        // None, Null, String and undefined byte values end here. The reader casts raw bytes to the
        // enum, so this is also the check that a primitive type read from the stream is valid.
        default: return -1;
    }
}

// State for one parse of one stream. Methods that return bool give false after a failure, and
// callers must pass that on at once, since the cursor then stands somewhere inside a record.
// ValueRecord, ObjectRecord, ClassBody or ArrayItems, and Values call each other recursively;
// depth bounds that recursion.
class Reader {
public:
    Reader(std::span<const uint8_t> data, const Limits& limits) : d_(data), lim_(limits) {}

    ReadResult Run() {
        ReadResult r;
        // The graph is handed out only after a complete, checked parse; a failure never exposes a
        // partial one.
        if (ReadAll()) r.graph = std::move(g_);
        else r.error = err_.empty() ? "malformed stream" : err_;
        r.consumed = p_;
        return r;
    }

private:
    std::span<const uint8_t> d_;
    Limits lim_;
    // Read position. It never passes d_.size(), which Left relies on: the unsigned subtraction
    // would otherwise wrap to a huge count.
    size_t p_ = 0;
    Graph g_;
    std::string err_;
    std::map<int32_t, std::string> libraries_;
    // Holds just the classes spelled out in full, under the id of the object that introduced them;
    // a ClassWithId record looks its layout up here.
    std::map<int32_t, std::shared_ptr<const ClassInfo>> classes_;  // by defining object id
    size_t totalItems_ = 0;

    size_t Left() const { return d_.size() - p_; }

    bool Fail(std::string msg) {
        // The first message wins because it names the cause and the position where it was noticed.
        // Returning false lets callers write return Fail(...).
        if (err_.empty()) err_ = fmt::format("{} at byte {}", msg, p_);
        return false;
    }

    bool U8(uint8_t& v) {
        if (Left() < 1) return Fail("unexpected end");
        v = d_[p_++];
        return true;
    }
    bool Raw(void* out, size_t n) {
        if (Left() < n) return Fail("unexpected end");
        std::memcpy(out, d_.data() + p_, n);
        p_ += n;
        return true;
    }
    bool I32(int32_t& v) {
        uint8_t b[4];
        if (!Raw(b, 4)) return false;
        // Assembled byte by byte, so the result does not depend on the host's byte order. The
        // unsigned shifts avoid overflow into the sign bit.
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    bool Count(int32_t& v, size_t limit, const char* what) {
        if (!I32(v)) return false;
        // The sign is tested first, as a negative count cast to size_t would become enormous.
        if (v < 0 || size_t(v) > limit) return Fail(fmt::format("bad {} {}", what, v));
        return true;
    }
    // The length comes in groups of 7 bits, lowest first, with the top bit set while more follow:
    // AC 02 is 0x2C + (2 << 7) = 300.
    bool LengthPrefixedString(std::string& s) {
        uint32_t len = 0;
        for (int i = 0;; ++i) {
            uint8_t b;
            if (!U8(b)) return false;
            // The fifth byte starts at bit 28, so just its low 3 bits fit a 31-bit length. The
            // mask also refuses a continuation bit, which ends the loop after at most five bytes.
            if (i == 4 && (b & 0xF8)) return Fail("bad string length");
            len |= uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Both checks come before the copy, so a false length cannot cause a large allocation.
        if (len > lim_.maxStringBytes) return Fail("string too long");
        if (len > Left()) return Fail("string past the end");
        s.assign(reinterpret_cast<const char*>(d_.data() + p_), len);
        p_ += len;
        return true;
    }

    bool Primitive(PrimitiveType t, Value& v) {
        v = Value{Value::Kind::Primitive, t, 0, 0};
        int size = PrimitiveSize(t);
        if (size < 0) return Fail("bad primitive type");
        if (size > 0) {
            uint8_t b[8] = {};
            if (!Raw(b, size_t(size))) return false;
            // Runs from the last byte to the first because the stream is little-endian: 2C 01 00
            // 00 gives 0x12C, 300. Short signed types are not sign-extended; an Int16 of -1 is
            // held as 0xFFFF.
            for (int i = size - 1; i >= 0; --i) v.bits = v.bits << 8 | b[i];
            return true;
        }
        if (t == PrimitiveType::Char) {  // one UTF-8 encoded character
            uint8_t lead;
            if (!U8(lead)) return false;
            // The lead byte tells how many bytes follow. 0x80 to 0xBF cannot start a character,
            // and the 9 marks that case.
            size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 9;
            if (extra == 9) return Fail("bad char");
            uint8_t b[3];
            if (!Raw(b, extra)) return false;
            v.bits = lead;
            // bits holds the encoded bytes with the lead byte highest, not the code point: C3 A9
            // becomes 0xC3A9.
            for (size_t i = 0; i < extra; ++i) v.bits = v.bits << 8 | b[i];
            return true;
        }
        std::string text;  // Decimal travels as its text; kept opaque
        return LengthPrefixedString(text);
    }

    bool AddObject(int32_t id, Object obj) {
        // Id 0 is refused here and in member references, so it can never name an object.
        if (id == 0) return Fail("object id 0");
        if (g_.objects.size() >= lim_.maxObjects) return Fail("too many objects");
        // emplace leaves the existing entry alone, so a repeated id is an error instead of
        // replacing an object.
        if (!g_.objects.emplace(id, std::move(obj)).second) return Fail(fmt::format("duplicate object id {}", id));
        return true;
    }

    // Must be called before the items are allocated. Under the default limits sixteen arrays of
    // 65536 items reach the total of 1048576 exactly, and one more item fails. The count covers
    // class members too, so many small objects add up.
    bool ReserveItems(size_t n) {
        if (n > lim_.maxArrayLength) return Fail("array too long");
        totalItems_ += n;
        if (totalItems_ > lim_.maxTotalItems) return Fail("too many items");
        return true;
    }

    bool Library(int32_t id, std::string& name) {
        // The name is registered under its id for later classes; Fail returns false, so a repeated
        // id makes the whole expression false.
        return LengthPrefixedString(name) && (libraries_.emplace(id, name).second || Fail("duplicate library"));
    }

    bool LibraryName(int32_t id, std::string& name) {
        auto it = libraries_.find(id);
        if (it == libraries_.end()) return Fail(fmt::format("unknown library {}", id));
        name = it->second;
        return true;
    }

    // Reads what follows a type byte, which depends on the type: a primitive code, a class name, a
    // class name with a library id, or nothing.
    bool AdditionalInfo(TypeInfo& t) {
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: {
                uint8_t p;
                if (!U8(p)) return false;
                t.primitive = PrimitiveType(p);
                if (PrimitiveSize(t.primitive) < 0) return Fail("bad primitive type");
                return true;
            }
            case BinaryType::SystemClass: return LengthPrefixedString(t.className);
            case BinaryType::Class: {
                int32_t lib;
                if (!LengthPrefixedString(t.className) || !I32(lib)) return false;
                auto it = libraries_.find(lib);
                // An unknown library id is tolerated for a declared type, and the name stays
                // empty. ClassHead is stricter about the library of the class itself.
                if (it != libraries_.end()) t.library = it->second;
                return true;
            }
            case BinaryType::String:
            case BinaryType::Object:
            case BinaryType::ObjectArray:
            case BinaryType::StringArray: return true;
        }
        return Fail("bad binary type");
    }

    // Reads the class description that precedes the member values. The record type decides which
    // parts are there: the "Types" records carry member types, and the non-system ones end with a
    // library id.
    bool ClassHead(RecordType rt, int32_t& id, std::shared_ptr<ClassInfo>& info) {
        info = std::make_shared<ClassInfo>();
        int32_t count;
        if (!I32(id) || !LengthPrefixedString(info->name)) return false;
        // Each name takes at least its length byte, so a count above the bytes left cannot be
        // true. This bounds the resize below even when maxMembers is larger.
        if (!Count(count, std::min(lim_.maxMembers, Left()), "member count")) return false;
        info->memberNames.resize(size_t(count));
        for (auto& n : info->memberNames)
            if (!LengthPrefixedString(n)) return false;
        bool typed = rt == RecordType::ClassWithMembersAndTypes || rt == RecordType::SystemClassWithMembersAndTypes;
        if (typed) {
            if (size_t(count) > Left()) return Fail("member types past the end");
            info->memberTypes.resize(size_t(count));
            // The stream holds the type bytes of all members first and their extra information
            // afterwards, so two passes are needed.
            for (auto& t : info->memberTypes) {
                uint8_t b;
                if (!U8(b)) return false;
                if (b > 7) return Fail("bad binary type");
                t.type = BinaryType(b);
            }
            for (auto& t : info->memberTypes)
                if (!AdditionalInfo(t)) return false;
        }
        bool user = rt == RecordType::ClassWithMembersAndTypes || rt == RecordType::ClassWithMembers;
        if (user) {
            int32_t lib;
            if (!I32(lib) || !LibraryName(lib, info->library)) return false;
        }
        return true;
    }

    // Fills `out` with values of the given types (one type per slot, or `single` for all).
    bool Values(std::vector<Value>& out, const std::vector<TypeInfo>* perSlot, const TypeInfo* single,
                size_t depth) {
        // Slots still covered by the last null run. out is already sized and its values start as
        // null, so those slots are just skipped.
        size_t pendingNulls = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            // An empty type list means the record carried no types; each member is then read as a
            // full record.
            const TypeInfo* t = perSlot ? (perSlot->empty() ? nullptr : &(*perSlot)[i]) : single;
            if (pendingNulls > 0) {
                // Primitives are stored without a record byte and cannot be null, so a run
                // reaching one is malformed.
                if (t && t->type == BinaryType::Primitive) return Fail("null run over a primitive");
                --pendingNulls;
                continue;
            }
            if (t && t->type == BinaryType::Primitive) {
                if (!Primitive(t->primitive, out[i])) return false;
                continue;
            }
            size_t nulls = 0;
            // Apart from Primitive, the declared type is not compared with the record found, so a
            // member declared String may refer to an array. Users of the graph must check the
            // kind.
            if (!ValueRecord(out[i], nulls, depth + 1)) return false;
            if (nulls > 0) {
                if (nulls > out.size() - i) return Fail("null run past the end");
                // This slot is the first of the run. With 5 slots, a run of 3 at index 1 leaves 2
                // pending and covers indexes 1, 2 and 3; a run of 5 there would fail the check
                // above.
                pendingNulls = nulls - 1;
            }
        }
        if (pendingNulls) return Fail("null run past the end");
        return true;
    }

    bool ClassBody(int32_t id, std::shared_ptr<const ClassInfo> info, size_t depth, Value& ref) {
        ClassObject obj;
        obj.info = info;
        // Counted before the resize, so the limits apply before memory is taken.
        if (!ReserveItems(info->memberNames.size())) return false;
        obj.members.resize(info->memberNames.size());
        if (!Values(obj.members, &info->memberTypes, nullptr, depth)) return false;
        ref = Value::Ref(id);
        // The object is added after its members, so nested objects enter the graph first and a
        // member may refer to an id not yet present.
        return AddObject(id, std::move(obj));
    }

    bool ArrayItems(int32_t id, int32_t length, TypeInfo elem, int32_t lowerBound, size_t depth, Value& ref) {
        if (length < 0) return Fail("negative array length");
        size_t n = size_t(length);
        if (elem.type == BinaryType::Primitive) {
            int size = PrimitiveSize(elem.primitive);
            if (size < 0) return Fail("bad primitive type");
            // Dividing instead of multiplying avoids overflow: with 39 bytes left, 39 / 4 = 9, so
            // ten Int32 values are refused. Char and Decimal have no fixed size and count as at
            // least one byte. Other element types have no such bound, since a short null run can
            // fill many slots; ReserveItems limits those.
            if (n > Left() / size_t(std::max(size, 1))) return Fail("array past the end");
        }
        if (!ReserveItems(n)) return false;
        ArrayObject arr;
        arr.element = std::move(elem);
        arr.lowerBound = lowerBound;
        arr.items.resize(n);
        if (!Values(arr.items, nullptr, &arr.element, depth)) return false;
        ref = Value::Ref(id);
        return AddObject(id, std::move(arr));
    }

    // Reads one record that stands for a value. Library records before it are absorbed.
    // A null run sets `nulls` to its length (the value itself is null).
    bool ValueRecord(Value& v, size_t& nulls, size_t depth) {
        // Stops hostile or broken nesting before it exhausts the call stack. Records at the top
        // level have depth 0.
        if (depth > lim_.maxDepth) return Fail("records nested too deep");
        for (;;) {
            uint8_t b;
            if (!U8(b)) return false;
            v = Value::Null();
            switch (RecordType(b)) {
                case RecordType::BinaryLibrary: {
                    int32_t id;
                    std::string name;
                    if (!I32(id) || !Library(id, name)) return false;
                    // Continues the outer for loop: a library record is not a value, so the one
                    // after it is read for the same slot.
                    continue;
                }
                case RecordType::ObjectNull: nulls = 1; return true;
                case RecordType::ObjectNullMultiple256: {
                    uint8_t c;
                    if (!U8(c)) return false;
                    if (c == 0) return Fail("empty null run");
                    // The caller sees 0 as "no run", so an empty run has to be refused here.
                    nulls = c;
                    return true;
                }
                case RecordType::ObjectNullMultiple: {
                    int32_t c;
                    if (!I32(c)) return false;
                    if (c <= 0) return Fail("empty null run");
                    nulls = size_t(c);
                    return true;
                }
                case RecordType::MemberReference: {
                    int32_t id;
                    if (!I32(id)) return false;
                    if (id == 0) return Fail("reference to id 0");
                    // Not looked up yet, as the target may come later in the stream;
                    // CheckReferences does it at the end.
                    v = Value::Ref(id);
                    return true;
                }
                case RecordType::MemberPrimitiveTyped: {
                    uint8_t t;
                    return U8(t) && Primitive(PrimitiveType(t), v);
                }
                case RecordType::BinaryObjectString: {
                    int32_t id;
                    StringObject s;
                    if (!I32(id) || !LengthPrefixedString(s.text)) return false;
                    // A string is an object of its own, so the slot gets a reference, and later
                    // slots can share the same id.
                    v = Value::Ref(id);
                    return AddObject(id, std::move(s));
                }
                // An end mark inside an object also lands here and is refused as an unexpected
                // record.
                default: return ObjectRecord(RecordType(b), v, depth);
            }
        }
    }

    // Class and array records (and only those).
    bool ObjectRecord(RecordType rt, Value& v, size_t depth) {
        switch (rt) {
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembers: {
                int32_t id;
                std::shared_ptr<ClassInfo> info;
                if (!ClassHead(rt, id, info)) return false;
                // Registered before the body is read, so a member nested in the first object of a
                // class, such as the next node of a list, can already use ClassWithId.
                if (!classes_.emplace(id, info).second) return Fail("duplicate class id");
                return ClassBody(id, info, depth, v);
            }
            case RecordType::ClassWithId: {
                int32_t id, meta;
                if (!I32(id) || !I32(meta)) return false;
                // The id must be that of the object that brought the full description; an object
                // read through ClassWithId is not registered itself.
                auto it = classes_.find(meta);
                if (it == classes_.end()) return Fail(fmt::format("unknown class metadata {}", meta));
                return ClassBody(id, it->second, depth, v);
            }
            case RecordType::ArraySinglePrimitive: {
                int32_t id, len;
                uint8_t p;
                if (!I32(id) || !I32(len) || !U8(p)) return false;
                // The type byte is cast unchecked here; ArrayItems refuses an invalid one.
                return ArrayItems(id, len, TypeInfo::Prim(PrimitiveType(p)), 0, depth, v);
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                int32_t id, len;
                if (!I32(id) || !I32(len)) return false;
                TypeInfo t;
                t.type = rt == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
                return ArrayItems(id, len, t, 0, depth, v);
            }
            case RecordType::BinaryArray: {
                int32_t id, rank, len, lower = 0;
                uint8_t kind, bt;
                if (!I32(id) || !U8(kind) || !I32(rank)) return false;
                // Single (0), jagged (1) and single-with-offset (3) arrays of rank 1.
                if (kind != 0 && kind != 1 && kind != 3) return Fail("unsupported array kind");
                if (rank != 1) return Fail("unsupported array rank");
                // Rank 1 means exactly one length, and one lower bound for the offset kind alone.
                // The element type follows them, so this order must stay.
                if (!I32(len)) return false;
                if (kind == 3 && !I32(lower)) return false;
                if (!U8(bt)) return false;
                if (bt > 7) return Fail("bad binary type");
                TypeInfo t;
                t.type = BinaryType(bt);
                if (!AdditionalInfo(t)) return false;
                return ArrayItems(id, len, t, lower, depth, v);
            }
            default: return Fail(fmt::format("unexpected record {}", int(rt)));
        }
    }

    // Runs after the last record because forward references and cycles are legal while reading.
    // Strings hold no values and are skipped.
    bool CheckReferences() {
        for (auto& [id, obj] : g_.objects) {
            const std::vector<Value>* vals = nullptr;
            if (auto* c = std::get_if<ClassObject>(&obj)) vals = &c->members;
            if (auto* a = std::get_if<ArrayObject>(&obj)) vals = &a->items;
            if (!vals) continue;
            for (const Value& v : *vals)
                if (v.IsRef() && !g_.Find(v.ref)) return Fail(fmt::format("dangling reference {}", v.ref));
        }
        return true;
    }

    bool ReadAll() {
        uint8_t b;
        int32_t root, header, major, minor;
        if (!U8(b)) return false;
        if (b != uint8_t(RecordType::SerializedStreamHeader)) return Fail("no stream header");
        // root names the main object by id; the header id is read just to move past it.
        if (!I32(root) || !I32(header) || !I32(major) || !I32(minor)) return false;
        if (major != 1 || minor != 0) return Fail("unsupported version");
        g_.root = root;
        for (;;) {
            // Also guards the direct read of d_[p_] below.
            if (Left() == 0) return Fail("no end record");
            // The end mark is peeked at, since ValueRecord expects to read the record byte itself.
            // Bytes after the mark are left alone, and consumed tells the caller where they begin.
            if (d_[p_] == uint8_t(RecordType::MessageEnd)) {
                ++p_;
                break;
            }
            // The value is dropped: objects have already been added to the graph by id, and the
            // root is found by id as well, so it need not be the first record.
            Value v;
            size_t nulls = 0;
            if (!ValueRecord(v, nulls, 0)) return false;
        }
        if (!g_.Find(root)) return Fail("root object missing");
        return CheckReferences();
    }
};

}  // namespace

// The graph holds copies of the strings and values, so data need not outlive the call.
ReadResult Read(std::span<const uint8_t> data, const Limits& limits) { return Reader(data, limits).Run(); }

}  // namespace engine::nrbf
